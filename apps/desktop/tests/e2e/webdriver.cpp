/*
 * Drives a desktop program through WebKitWebDriver with JSON over HTTP. A WebDriverServer forks
 * the driver and keeps its pid and base address; a Session asks that address to start the program,
 * then keeps the session's own address, which its later requests extend. http() throws when a
 * transfer fails but hands back error statuses, so its callers check them. Restarting the server
 * picks a new port, so addresses kept by earlier sessions no longer lead to it. ConnectionCounter
 * stands apart from this and only listens.
 */
#include "webdriver.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <curl/curl.h>
#include <fmt/core.h>

#include "../process_table.hpp"

namespace pylo::e2e {

namespace {
constexpr const char* kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}  // namespace

HttpAnswer http(const std::string& method, const std::string& url, const Json* body, long timeout_s) {
  CURL* curl = curl_easy_init();
  std::string received;
  std::string payload = body != nullptr ? body->dump() : "";
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeout_s);
  // This option makes curl send a body; CUSTOMREQUEST above only sets the verb. curl keeps the
  // pointer without copying, so `payload` has to live until the transfer is done.
  if (body != nullptr) curl_easy_setopt(curl, CURLOPT_POSTFIELDS, payload.c_str());
  // The unary plus turns the lambda into a plain function pointer, which the variadic
  // curl_easy_setopt needs. Returning fewer bytes than were offered would make curl abort the
  // transfer.
  curl_easy_setopt(
      curl, CURLOPT_WRITEFUNCTION, +[](char* p, size_t size, size_t n, void* out) {
        static_cast<std::string*>(out)->append(p, size * n);
        return size * n;
      });
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
  CURLcode rc = curl_easy_perform(curl);
  HttpAnswer answer;
  // The status belongs to the handle, so it is read before the cleanup; the cleanup comes before
  // the throw so that a failed transfer frees both too.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  if (rc != CURLE_OK) throw std::runtime_error(fmt::format("{} {}: {}", method, url, curl_easy_strerror(rc)));
  // An empty body gives null, and one that is not JSON gives a discarded value instead of an
  // exception.
  answer.body = received.empty() ? Json() : Json::parse(received, nullptr, false);
  return answer;
}

// Binding to port 0 lets the kernel choose, and getsockname tells which port it took. The socket
// is closed again, so nothing reserves the port for the caller.
int free_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

WebDriverServer::WebDriverServer() { start(); }

void WebDriverServer::start() {
  int port = free_port();
  base_ = fmt::format("http://127.0.0.1:{}", port);
  pid_ = fork();
  if (pid_ == 0) {
    // A group of its own, which the programs it starts join: see the destructor.
    setpgid(0, 0);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, STDOUT_FILENO);
    std::string arg = fmt::format("--port={}", port);
    execlp("WebKitWebDriver", "WebKitWebDriver", arg.c_str(), "--host=127.0.0.1", static_cast<char*>(nullptr));
    // Reached only when exec fails; _exit ends the child without running the exit handlers or
    // flushing the stdio buffers it copied from the test process.
    _exit(127);
  }
  // A refused connection makes http() throw, which counts as "not up yet". The pauses add up to
  // about 5 s (100 × 50 ms).
  for (int i = 0; i < 100; ++i) {
    try {
      if (http("GET", base_ + "/status").status == 200) return;
    } catch (const std::exception&) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  throw std::runtime_error("WebKitWebDriver did not start");
}

// WebKitWebDriver does not always end the program it started when a session ends, and a program
// with a window automation does not drive (the LinkedIn window) stays open on its own. Left
// running, it would hold the test's output open until the test runner gives up on it.
WebDriverServer::~WebDriverServer() { end(); }

void WebDriverServer::end() {
  if (pid_ > 0) {
    // The negative pid signals the whole process group, so programs still in it get the signal
    // too; waitpid then reaps the driver alone.
    kill(-pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  pid_ = -1;
}

void WebDriverServer::restart() {
  end();
  start();
}

// Looks only at direct children of the driver, and gives the first match.
pid_t WebDriverServer::program_pid(const std::string& binary) const {
  for (const auto& p : test_support::live_processes())
    if (p.parent == pid_ && p.program == binary) return p.pid;
  return -1;
}

// WebKitWebDriver hands the program it starts a port it found free and then let go of; under load
// another process can take it first, and the driver then waits for a program it never reaches.
// Such a start is given up after a while and tried again with a fresh driver, a few times.
Session::Session(WebDriverServer& server, const std::string& binary, const std::vector<std::string>& args,
                 const Json& capabilities) {
  constexpr int kAttempts = 3;
  constexpr long kStartTimeoutS = 30;
  Json argv = Json::array({"--automation"});
  for (const auto& arg : args) argv.push_back(arg);
  Json required = capabilities;
  // Set after the caller's capabilities are copied, so an entry of theirs under this key is
  // replaced.
  required["webkitgtk:browserOptions"] = {{"binary", binary}, {"args", argv}};
  Json caps = {{"capabilities", {{"alwaysMatch", required}}}};
  std::string failure;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    if (attempt > 1) server.restart();
    try {
      auto answer = http("POST", server.base() + "/session", &caps, kStartTimeoutS);
      if (answer.status == 200) {
        url_ = server.base() + "/session/" + answer.body["value"]["sessionId"].get<std::string>();
        break;
      }
      // A refused session counts as a failed attempt just like a timeout; only the last reason is
      // kept for the final message.
      failure = answer.body.dump();
    } catch (const std::exception& e) {
      failure = e.what();
    }
  }
  if (url_.empty()) throw std::runtime_error(fmt::format("no session after {} attempts: {}", kAttempts, failure));
}

Session::~Session() {
  try {
    http("DELETE", url_);
  } catch (const std::exception&) {
  }
}

void Session::close_window() const {
  auto answer = http("DELETE", url_ + "/window");
  if (answer.status != 200) throw std::runtime_error("closing the window: " + answer.body.dump());
}

Json Session::get(const std::string& path) const {
  auto answer = http("GET", url_ + path);
  if (answer.status != 200) throw std::runtime_error("GET " + path + ": " + answer.body.dump());
  return answer.body["value"];
}

Json Session::post(const std::string& path, const Json& body) const {
  auto answer = http("POST", url_ + path, &body);
  if (answer.status != 200) throw std::runtime_error("POST " + path + ": " + answer.body.dump());
  return answer.body["value"];
}

Json Session::execute(const std::string& script, Json args) const {
  return post("/execute/sync", {{"script", script}, {"args", std::move(args)}});
}

Json Session::execute_async(const std::string& script, Json args) const {
  return post("/execute/async", {{"script", script}, {"args", std::move(args)}});
}

// Both outcomes of the promise go to `done`, so a rejected command comes back as a value, not as a
// script error. The driver appends the callback after the two given arguments, hence the three
// names.
Json Session::invoke(const std::string& command, const Json& args) const {
  return execute_async(
      "const [cmd, args, done] = arguments;"
      "window.__PYLO_IPC__.invoke(cmd, args).then((value) => done({ok: true, value}),"
      "                                           (error) => done({ok: false, error: String(error)}));",
      Json::array({command, args}));
}

void Session::screenshot(const std::string& path) const {
  const std::string encoded = get("/screenshot").get<std::string>();
  std::string bytes;
  bytes.reserve(encoded.size() * 3 / 4);
  unsigned value = 0;
  int bits = 0;
  // Each character adds 6 bits, and a byte leaves once 8 are pending. For "TWFu": T=19 and W=22
  // make 1238 with 12 bits, and 1238 >> 4 is 77, 'M'; the 4 bits left over join F and u to give
  // 'a' and 'n'.
  for (char c : encoded) {
    const char* digit = std::strchr(kBase64, c);
    // strchr also finds the terminating zero, so '\0' needs its own test or it would count as
    // digit 64.
    if (c == '=' || c == '\0' || digit == nullptr) continue;
    value = (value << 6) | static_cast<unsigned>(digit - kBase64);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<char>((value >> bits) & 0xff));
    }
  }
  std::ofstream(path, std::ios::binary) << bytes;
}

void Session::choose_file(const Json& element, const std::string& path) const {
  // An element travels as an object under this one key (the W3C protocol's element identifier).
  const auto id = element.at("element-6066-11e4-a52e-4f735466cecf").get<std::string>();
  post(fmt::format("/element/{}/value", id), {{"text", path}});
}

std::optional<std::string> Session::dialog_text() const {
  auto answer = http("GET", url_ + "/alert/text");
  // Other errors can share the 404 status, so the error name decides; anything else throws below.
  if (answer.status == 404 && answer.body["value"]["error"] == "no such alert") return std::nullopt;
  if (answer.status != 200) throw std::runtime_error("GET /alert/text: " + answer.body.dump());
  return answer.body["value"].get<std::string>();
}

void Session::answer_dialog(bool accept, const std::optional<std::string>& typed) const {
  // The text has to go first, since accepting or dismissing closes the prompt.
  if (typed) post("/alert/text", {{"text", *typed}});
  post(accept ? "/alert/accept" : "/alert/dismiss", Json::object());
}

ConnectionCounter::ConnectionCounter() {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  listen(fd_, 16);
  socklen_t len = sizeof addr;
  getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
}

ConnectionCounter::~ConnectionCounter() { close(fd_); }

// Drains the queue until accept has nothing more to give, which the non-blocking socket reports at
// once. The total carries over between calls: two connections, then one more, give 2 and then 3.
int ConnectionCounter::accepted() {
  while (true) {
    int c = accept(fd_, nullptr, nullptr);
    if (c < 0) return accepted_;
    close(c);
    ++accepted_;
  }
}

}  // namespace pylo::e2e
