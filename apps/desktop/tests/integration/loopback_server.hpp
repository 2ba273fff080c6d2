#pragma once
// A small HTTP/1.1 server on the loopback interface for tests: one request per connection, each
// on a thread of its own, every request recorded.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

namespace pylo::testing {

// A machine-wide turn on a port the product fixes (the agent's) or a web build names: test runs
// side by side (two checkouts, two people) wait here for each other instead of colliding.
class FixedPortTurn {
 public:
  // The lock belongs to the open file, and O_CLOEXEC keeps programs started by the test from
  // inheriting it and holding the turn on. The wait has no time limit; a signal only restarts it.
  explicit FixedPortTurn(int port)
      : fd_(::open(fmt::format("/tmp/pylo-test-port-{}.lock", port).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
    while (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~FixedPortTurn() {
    // Closing gives the turn to the next waiter. The file itself stays, so all runs keep locking
    // the same one.
    if (fd_ >= 0) ::close(fd_);
  }
  FixedPortTurn(const FixedPortTurn&) = delete;
  FixedPortTurn& operator=(const FixedPortTurn&) = delete;

 private:
  int fd_;
};

struct HttpRequestSeen {
  std::string method;
  std::string target;
  std::map<std::string, std::string> headers;  // names lowercased
  std::string body;
};

struct HttpReply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // When set, the body is produced by this writer instead (it returns false to stop early).
  std::function<bool(int fd)> stream;
};

class LoopbackServer {
 public:
  using Handler = std::function<HttpReply(const HttpRequestSeen&)>;

  // `port` 0: any free port.
  explicit LoopbackServer(Handler handler, int port = 0) : handler_(std::move(handler)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 64) != 0)
      throw std::runtime_error("cannot listen");
    // With port 0 the system picks the port at bind, so the real number has to be read back.
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Started last, when the socket is listening and the port is known. A client may connect as
    // soon as the constructor returns.
    acceptor_ = std::thread([this] { accept_loop(); });
  }
  ~LoopbackServer() {
    // Set before the socket is shut down, which wakes an accept that is blocked.
    stopping_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    // Only the acceptor adds workers, so the list is final once it has ended.
    acceptor_.join();
    std::lock_guard lock(mutex_);
    for (auto& t : workers_) t.join();
  }

  int port() const { return port_; }
  std::string url(std::string_view path) const { return fmt::format("http://127.0.0.1:{}{}", port_, path); }
  // Returns a copy, so the caller can look through it while workers go on recording.
  std::vector<HttpRequestSeen> requests() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

  static bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
      // `send` may take only part of the data, hence the loop. MSG_NOSIGNAL turns a client that
      // hung up into a false result instead of a SIGPIPE that would end the test program.
      ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

 private:
  void accept_loop() {
    while (!stopping_) {
      int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) return;
      std::lock_guard lock(mutex_);
      workers_.emplace_back([this, client] { serve(client); });
    }
  }

  void serve(int client) {
    std::string data;
    char buffer[65536];
    std::size_t header_end;
    // Headers may arrive in several pieces, and the last piece may already hold the start of the
    // body.
    while ((header_end = data.find("\r\n\r\n")) == std::string::npos) {
      ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
      // A connection that closes before its headers are complete is neither recorded nor answered.
      if (n <= 0) return (void)::close(client);
      data.append(buffer, static_cast<std::size_t>(n));
    }
    HttpRequestSeen request;
    std::string head = data.substr(0, header_end);
    auto line_end = head.find("\r\n");
    std::string first = head.substr(0, line_end);
    request.method = first.substr(0, first.find(' '));
    // Takes what lies between the first and last space: in "GET /a?b=1 HTTP/1.1" these are at 3
    // and 10, leaving the 6 characters "/a?b=1".
    request.target = first.substr(first.find(' ') + 1, first.rfind(' ') - first.find(' ') - 1);
    // `pos` rests on the line break before each header, so the line itself starts two characters
    // on. The last header has no break after it, and the loop ends there.
    for (std::size_t pos = line_end; pos != std::string::npos && pos < head.size();) {
      auto next = head.find("\r\n", pos + 2);
      std::string line = head.substr(pos + 2, next == std::string::npos ? std::string::npos : next - pos - 2);
      auto colon = line.find(':');
      if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        // A repeated header keeps its last value only.
        request.headers[name] = value;
      }
      pos = next;
    }
    request.body = data.substr(header_end + 4);
    // Without a Content-Length nothing more is read, and the body is whatever came along with the
    // headers.
    std::size_t length = request.headers.contains("content-length") ? std::stoul(request.headers["content-length"]) : 0;
    while (request.body.size() < length) {
      ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
      // A body cut short is still recorded and passed to the handler.
      if (n <= 0) break;
      request.body.append(buffer, static_cast<std::size_t>(n));
    }
    {
      std::lock_guard lock(mutex_);
      // Recorded before the handler runs, so a client that has its answer finds its request in
      // `requests()`. The lock is released first, which lets the handler call `requests()` too.
      seen_.push_back(request);
    }
    HttpReply reply = handler_(request);
    std::string out = fmt::format("HTTP/1.1 {} Status\r\nConnection: close\r\n", reply.status);
    for (const auto& [name, value] : reply.headers) out += name + ": " + value + "\r\n";
    // A streamed body has no length known in advance; the client sees its end when the connection
    // closes.
    if (!reply.stream) out += fmt::format("Content-Length: {}\r\n", reply.body.size());
    out += "\r\n";
    if (write_all(client, out)) {
      if (reply.stream) {
        reply.stream(client);
      } else {
        write_all(client, reply.body);
      }
    }
    ::shutdown(client, SHUT_RDWR);
    ::close(client);
  }

  Handler handler_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  // Guards `workers_` and `seen_`.
  std::mutex mutex_;
  std::vector<std::thread> workers_;
  std::vector<HttpRequestSeen> seen_;
};

}  // namespace pylo::testing
