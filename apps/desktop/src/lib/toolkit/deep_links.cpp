/*
 * Decides whether this start of the program becomes the listening one or passes its links to one
 * already running. start() looks for a live socket under a file lock, then hands over, refuses, or
 * binds the socket and starts a thread that runs serve(). That thread takes one client at a time,
 * filters its lines with links_in() and passes them to deliver(), which queues them until
 * set_receiver() has supplied a receiver. The mutex guards receiver_ and early_, which both
 * threads touch. A byte on stop_pipe_ ends the thread.
 */
#include "deep_links.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

#include <fmt/format.h>

namespace pylo::toolkit {
namespace {

constexpr const char* kAck = "ok\n";

// Owns one descriptor and closes it on scope exit, so the early returns below need no clean-up.
// release() gives the ownership away; -1 means empty.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// The limit applies to each blocking send or receive, not to the whole exchange.
void set_timeouts(int fd, int seconds) {
  timeval tv{seconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    // MSG_NOSIGNAL turns a peer that has gone away into an error return; without it SIGPIPE would
    // end the program.
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// All the peer sends until it shuts its side down; none when that is more than `limit` bytes or
// the peer stops sending before it is done.
std::optional<std::string> read_all(int fd, std::size_t limit) {
  std::string out;
  char buffer[4096];
  while (true) {
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return out;
    out.append(buffer, static_cast<std::size_t>(n));
    if (out.size() > limit) return std::nullopt;
  }
}

bool is_scheme_of(std::string_view argument, const std::vector<std::string>& schemes) {
  auto colon = argument.find(':');
  if (colon == std::string_view::npos) return false;
  return std::any_of(schemes.begin(), schemes.end(), [&](const std::string& scheme) {
    // The first colon must sit exactly at the scheme's length: for scheme "abc", "ABC:1" has it at
    // 3 and matches, while "abcd:1" has it at 4 and does not.
    return scheme.size() == colon && std::equal(scheme.begin(), scheme.end(), argument.begin(), [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
  });
}

std::optional<sockaddr_un> socket_address(const std::filesystem::path& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string text = path.string();
  // With >= a path that exactly fills sun_path is refused too, as the terminating NUL copied below
  // needs a byte.
  if (text.size() >= sizeof addr.sun_path) return std::nullopt;
  std::memcpy(addr.sun_path, text.c_str(), text.size() + 1);
  return addr;
}

// Connects to a running program's socket; -1 when none listens there.
int connect_to(const sockaddr_un& addr) {
  Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return -1;
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) return -1;
  return fd.release();
}

// The socket directory must be ours alone, or anyone could hand us links or listen in our place.
bool private_directory(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  struct stat st {};
  // lstat does not follow a symbolic link, so a link in the directory's place fails the S_ISDIR
  // test. An existing directory of ours with wider permissions is tightened to 0700 below instead
  // of being refused.
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
  if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) return false;
  return true;
}

}  // namespace

std::vector<std::string> DeepLinks::links_in(const std::vector<std::string>& schemes,
                                             const std::vector<std::string>& arguments) {
  std::vector<std::string> links;
  for (const auto& argument : arguments)
    if (is_scheme_of(argument, schemes)) links.push_back(argument);
  return links;
}

DeepLinks::DeepLinks(std::vector<std::string> schemes, std::vector<std::string> current)
    : schemes_(std::move(schemes)), current_(std::move(current)) {}

DeepLinks::Start DeepLinks::start(const std::vector<std::string>& schemes, const std::vector<std::string>& arguments,
                                  const std::filesystem::path& socket_dir) {
  auto links = links_in(schemes, arguments);
  std::shared_ptr<DeepLinks> self(new DeepLinks(schemes, links));
  auto warn = [](std::string_view what) {
    fmt::print(stderr, "deep links: {}; links of later starts will open a second window\n", what);
  };

  if (!private_directory(socket_dir)) {
    warn(fmt::format("{} is not a private directory", socket_dir.string()));
    return {Outcome::Primary, self};
  }
  const auto socket_path = socket_dir / "deep-link.sock";
  auto addr = socket_address(socket_path);
  if (!addr) {
    warn("socket path too long");
    return {Outcome::Primary, self};
  }

  // Serialises the look-up and the binding of two programs starting at the same moment.
  Fd lock(::open((socket_dir / "deep-link.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  // The lock is held until start() returns, on each path, because closing the descriptor releases
  // it. A second program therefore looks for the socket only once the first is listening or has
  // given up.
  if (lock.get() >= 0) ::flock(lock.get(), LOCK_EX);

  if (Fd running(connect_to(*addr)); running.get() >= 0) {
    if (links.empty()) return {Outcome::Primary, self};  // a plain second start: no hand-over
    // The running program gets every link whole or none: a cut link would still look like one.
    auto refuse = [](std::string why) { return Start{Outcome::Refused, nullptr, std::move(why)}; };
    std::string message;
    for (const auto& link : links) {
      // A newline separates links in the message, so a link containing one would arrive as two.
      if (link.find_first_of("\r\n") != std::string::npos) return refuse("a link contains a line break");
      message += link + "\n";
    }
    // The same limit as serve() reads with, so a message that passes here is not cut off there.
    if (message.size() > kMaxHandOver)
      return refuse(fmt::format("the links are {} bytes long, more than the {} bytes a running program takes",
                                message.size(), kMaxHandOver));
    set_timeouts(running.get(), 5);
    // The order matters: the running program reads until end of stream, so it answers only after
    // the shutdown of our sending side. Only the exact acknowledgement counts as handed over.
    bool sent = write_all(running.get(), message) && ::shutdown(running.get(), SHUT_WR) == 0 &&
                read_all(running.get(), 16) == kAck;
    if (sent) return {Outcome::HandedOver, nullptr};
    return refuse("the running program did not take the links");
  }

  ::unlink(socket_path.c_str());  // stale: nobody answered on it
  Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.get() < 0 || ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0 ||
      ::listen(fd.get(), 8) != 0) {
    warn(fmt::format("cannot listen on {}: {}", socket_path.string(), std::strerror(errno)));
    return {Outcome::Primary, self};
  }
  ::chmod(socket_path.c_str(), 0600);
  // The socket is already listening here, and the object takes over the descriptor, which close()
  // later closes.
  self->listen_on(fd.release());
  return {Outcome::Primary, self};
}

void DeepLinks::listen_on(int fd) {
  listen_fd_ = fd;
  // The pipe must exist before the thread starts, since serve() polls its read end. Without a pipe
  // there would be no way to wake the thread, so none is started.
  if (::pipe2(stop_pipe_, O_CLOEXEC) != 0) {
    ::close(listen_fd_);
    listen_fd_ = -1;
    return;
  }
  listener_ = std::thread([this] { serve(); });
}

DeepLinks::~DeepLinks() { close(); }

// Wakes the thread and joins it before closing the descriptors it polls, as a closed number could
// be reused under it. The socket's path is read back from the descriptor because the object does
// not store it. A second call finds nothing left to do. Must not be called from a receiver running
// on the listener thread, which would then be joining itself.
void DeepLinks::close() {
  if (listener_.joinable()) {
    (void)::write(stop_pipe_[1], "x", 1);
    listener_.join();
  }
  if (listen_fd_ >= 0) {
    sockaddr_un addr{};
    socklen_t len = sizeof addr;
    if (::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) ::unlink(addr.sun_path);
    ::close(listen_fd_);
    listen_fd_ = -1;
  }
  for (int& fd : stop_pipe_)
    if (fd >= 0) ::close(std::exchange(fd, -1));
}

void DeepLinks::serve() {
  while (true) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Checked before accepting, so a stop request wins over a client that is waiting.
    if (fds[1].revents != 0) return;
    Fd client(::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC));
    if (client.get() < 0) continue;
    ucred peer{};
    socklen_t len = sizeof peer;
    // The kernel reports the peer's user id; a connection from another user is dropped unanswered.
    if (::getsockopt(client.get(), SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != ::geteuid()) continue;
    set_timeouts(client.get(), 2);
    // Taken whole or not at all: a message cut off by the limit or a sender that stopped midway
    // is not answered, and its sender knows.
    auto message = read_all(client.get(), kMaxHandOver);
    // A sender that dies midway also produces an end of stream; a last line without its newline
    // shows that the message was cut.
    if (!message || (!message->empty() && message->back() != '\n')) continue;
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < message->size();) {
      // The message is known to end in a newline, so find() succeeds on each round. Empty lines
      // are dropped.
      auto end = message->find('\n', start);
      if (end > start) lines.push_back(message->substr(start, end - start));
      start = end + 1;
    }
    auto links = links_in(schemes_, lines);
    // Acknowledged before delivery, so the sender does not wait for the receiver to finish.
    write_all(client.get(), kAck);
    if (!links.empty()) deliver(std::move(links));
  }
}

void DeepLinks::deliver(std::vector<std::string> links) {
  Receiver receiver;
  {
    std::lock_guard lock(mutex_);
    if (!receiver_) {
      early_.push_back(std::move(links));
      return;
    }
    // Copied under the lock and called outside it, so a receiver may itself call set_receiver()
    // without a deadlock.
    receiver = receiver_;
  }
  receiver(std::move(links));
}

void DeepLinks::set_receiver(Receiver receiver) {
  std::vector<std::vector<std::string>> early;
  {
    std::lock_guard lock(mutex_);
    receiver_ = receiver;
    // Queued batches are taken out under the lock and delivered after it, in order of arrival, on
    // the caller's thread and not the listener's. Later batches go straight to the new receiver,
    // possibly while this loop still runs.
    early.swap(early_);
  }
  for (auto& links : early) receiver(std::move(links));
}

std::optional<std::vector<std::string>> DeepLinks::current() const {
  if (current_.empty()) return std::nullopt;
  return current_;
}

std::vector<std::string> process_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  // The kernel ends each argument with a NUL, so "prog\0a\0\0" gives "prog", "a" and an empty
  // argument. Text without a final NUL runs to the end.
  for (std::size_t start = 0; start < all.size();) {
    auto end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    arguments.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  if (!arguments.empty()) arguments.erase(arguments.begin());
  return arguments;
}

}  // namespace pylo::toolkit
