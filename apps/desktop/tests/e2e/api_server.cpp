/*
 * Runs the real API server as a child process and offers a recording forwarder to put in front of
 * it. The server object forks, polls the health address until it answers 200, and ends the whole
 * process group on destruction. The proxy counts each request in, waits if its path is held,
 * answers with a forced status or forwards through libcurl, then counts it out and records it. One
 * mutex guards the proxy's flags, counters and records and is free during forwarding; one
 * condition variable wakes both held requests and waiting tests.
 */
#include "api_server.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include <curl/curl.h>
#include <fmt/core.h>

#include "webdriver.hpp"

namespace pylo::e2e {

using namespace std::chrono_literals;

namespace {

// Without a '?', find gives npos and substr returns the whole target, so `/a?x=1` and `/a` both
// give `/a`.
std::string path_of(const std::string& target) { return target.substr(0, target.find('?')); }

// Expects a lower-case name. These headers concern one connection or the framing of one message,
// and each side of the proxy has its own: libcurl hands over a chunked body already decoded, so
// its transfer-encoding would no longer fit.
bool hop_by_hop(const std::string& lower_name) {
  static const char* const kNames[] = {"connection",     "keep-alive", "transfer-encoding",
                                       "content-length", "host",       "expect"};
  return std::find(std::begin(kNames), std::end(kNames), lower_name) != std::end(kNames);
}

}  // namespace

ApiServer::ApiServer(int port, const std::filesystem::path& dir, const std::map<std::string, std::string>& settings)
    : port_(port) {
  std::filesystem::create_directories(dir);
  const std::string log = (dir / "api-server.log").string();
  const std::string db = (dir / "pylo.sqlite").string();
  pid_ = fork();
  if (pid_ == 0) {
    setpgid(0, 0);
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    if (chdir(PYLO_REPO_ROOT) != 0) _exit(127);
    setenv("PYLO_API_PORT", std::to_string(port).c_str(), 1);
    setenv("PYLO_API_DB", db.c_str(), 1);
    setenv("PYLO_API_QUIET", "1", 1);
    // Applied last and with overwriting on, so a caller's value can replace the three set above.
    for (const auto& [name, value] : settings) setenv(name.c_str(), value.c_str(), 1);
    execlp("pnpm", "pnpm", "--filter", "api-server", "start", static_cast<char*>(nullptr));
    // Reached when exec fails. _exit keeps the forked copy from running the test program's exit
    // handlers.
    _exit(127);
  }
  // Parent and child both set the group, so it exists whichever of them runs first and stop() can
  // signal it.
  setpgid(pid_, pid_);
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  while (std::chrono::steady_clock::now() < deadline) {
    try {
      if (http("GET", url() + "/api/v1/health").status == 200) return;
    } catch (const std::exception&) {
    }
    // A child that ended early is reaped here. Clearing `pid_` makes the stop() below a no-op, so
    // it cannot signal an id that may have been reused.
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      break;
    }
    std::this_thread::sleep_for(100ms);
  }
  // A destructor does not run for an object whose constructor throws, so the child has to be
  // stopped here.
  stop();
  throw std::runtime_error(
      fmt::format("the API server did not start on port {} (is another test run using it?); see {}", port, log));
}

ApiServer::~ApiServer() { stop(); }

void ApiServer::stop() {
  if (pid_ <= 0) return;
  // The negative id addresses the whole group, which includes the processes pnpm starts and not
  // just pnpm. The loop then allows 100 rounds of 50 ms, about five seconds, before SIGKILL.
  kill(-pid_, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      kill(-pid_, SIGKILL);  // anything it started that is still there
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(50ms);
  }
  kill(-pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

std::string ApiServer::url() const { return fmt::format("http://localhost:{}", port_); }

ApiProxy::ApiProxy(int port, std::string upstream) : upstream_(std::move(upstream)) {
  try {
    server_ = std::make_unique<testing::LoopbackServer>([this](const auto& request) { return handle(request); }, port);
  } catch (const std::exception&) {
    throw std::runtime_error(fmt::format("cannot listen on port {}: is another test run using it?", port));
  }
}

ApiProxy::~ApiProxy() {
  {
    // Held requests are let go before the server is reset; a handler still waiting would have
    // nothing left to wake it.
    std::lock_guard lock(mutex_);
    holding_ = false;
  }
  changed_.notify_all();
  server_.reset();
}

void ApiProxy::set_health_status(std::optional<int> status) {
  std::lock_guard lock(mutex_);
  health_status_ = status;
}

void ApiProxy::set_down(bool down) {
  std::lock_guard lock(mutex_);
  down_ = down;
}

void ApiProxy::hold(const std::string& path) {
  std::lock_guard lock(mutex_);
  // One path is held at a time: a second call replaces it, while requests already waiting stay
  // until the release.
  held_path_ = path;
  holding_ = true;
}

void ApiProxy::release_held() {
  {
    std::lock_guard lock(mutex_);
    holding_ = false;
  }
  changed_.notify_all();
}

int ApiProxy::held_now() {
  std::lock_guard lock(mutex_);
  return held_now_;
}

std::vector<ProxiedExchange> ApiProxy::seen(const std::string& path) {
  std::lock_guard lock(mutex_);
  std::vector<ProxiedExchange> out;
  for (const auto& e : seen_)
    if (e.path == path) out.push_back(e);
  return out;
}

int ApiProxy::most_at_once(const std::string& path) {
  std::lock_guard lock(mutex_);
  return most_at_once_[path];
}

bool ApiProxy::wait_for(const std::string& path, std::size_t count, std::chrono::seconds timeout) {
  std::unique_lock lock(mutex_);
  // Counts from the start of the proxy, so exchanges recorded before this call count too and it
  // may return at once.
  return changed_.wait_for(lock, timeout, [&] {
    return static_cast<std::size_t>(
               std::count_if(seen_.begin(), seen_.end(), [&](const auto& e) { return e.path == path; })) >= count;
  });
}

testing::HttpReply ApiProxy::handle(const testing::HttpRequestSeen& request) {
  const std::string path = path_of(request.target);
  {
    std::unique_lock lock(mutex_);
    // Counted before any hold, so waiting requests are in flight as well: with two held and a
    // third arriving, the maximum becomes 3.
    int now = ++in_flight_[path];
    most_at_once_[path] = std::max(most_at_once_[path], now);
    if (holding_ && path == held_path_) {
      ++held_now_;
      changed_.notify_all();
      // The wait gives up the mutex, so other requests and the test's own calls go on meanwhile.
      changed_.wait(lock, [&] { return !holding_; });
      --held_now_;
    }
  }
  std::optional<int> health;
  {
    // Read after the hold, so a request held while the flags changed gets the new answer. Being
    // down overrides a set health status.
    std::lock_guard lock(mutex_);
    if (path == "/api/v1/health") health = health_status_;
    if (down_) health = 503;
  }
  testing::HttpReply reply =
      health ? testing::HttpReply{*health, {{"Content-Type", "application/json"}}, R"({"status":"unavailable"})", {}}
             : forward(request);
  {
    std::lock_guard lock(mutex_);
    --in_flight_[path];
    // Recorded once the reply is ready, so the list follows the order of answers and not of
    // arrival.
    seen_.push_back({request.method, path, request.headers, request.body, reply.status, reply.body});
  }
  changed_.notify_all();
  return reply;
}

testing::HttpReply ApiProxy::forward(const testing::HttpRequestSeen& request) {
  testing::HttpReply reply;
  CURL* curl = curl_easy_init();
  curl_slist* headers = nullptr;
  for (const auto& [name, value] : request.headers)
    if (!hop_by_hop(name)) headers = curl_slist_append(headers, (name + ": " + value).c_str());
  // libcurl would otherwise add headers the program never sent.
  headers = curl_slist_append(headers, "Accept:");
  // A name with nothing after the colon makes libcurl drop its own header; a body would otherwise
  // be labelled as form data.
  if (!request.headers.contains("content-type")) headers = curl_slist_append(headers, "Content-Type:");
  const std::string url = upstream_ + request.target;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
  // CUSTOMREQUEST changes just the method's name; without NOBODY libcurl would wait for a body
  // that a HEAD reply does not carry.
  if (request.method == "HEAD") curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  if (!request.body.empty() || request.method == "POST") {
    // libcurl keeps the pointer without copying, so the body must live until the transfer ends.
    // The explicit size lets it contain zero bytes.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
  }
  curl_easy_setopt(
      curl, CURLOPT_WRITEFUNCTION, +[](char* p, size_t size, size_t n, void* out) {
        static_cast<std::string*>(out)->append(p, size * n);
        return size * n;
      });
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
  curl_easy_setopt(
      curl, CURLOPT_HEADERFUNCTION, +[](char* p, size_t size, size_t n, void* out) {
        std::string line(p, size * n);
        auto colon = line.find(':');
        // Skips the closing blank line and status lines, whose reason text could contain a colon.
        if (colon != std::string::npos && line.rfind("HTTP/", 0) != 0) {
          std::string name = line.substr(0, colon);
          std::string lower = name;
          for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
          std::string value = line.substr(colon + 1);
          value.erase(0, value.find_first_not_of(' '));
          while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
          if (!hop_by_hop(lower)) static_cast<testing::HttpReply*>(out)->headers.emplace_back(name, value);
        }
        return size * n;
      });
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply);
  CURLcode rc = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  // A failed transfer, including one that passes the 60 seconds, becomes 502 with whatever part of
  // the body had arrived.
  reply.status = rc == CURLE_OK ? static_cast<int>(status) : 502;
  return reply;
}

}  // namespace pylo::e2e
