/*
 * Starts child processes through posix_spawn, collects how they end, and reads /proc to inspect
 * processes. Both spawn() and run_to_completion() find the program first, then fill a SpawnSetup
 * with streams and options and call its start() last, because the setup takes effect only there.
 * spawn() hands the pid to a ChildProcess, whose wait and kill methods share a stored exit status;
 * run_to_completion() keeps the pid to itself, drains the child's output and then reaps it.
 * Failures come back mostly as the system's error text.
 */
#include "process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>

extern char** environ;

namespace pylo::toolkit {

namespace {

std::string system_error_text(int error) { return std::strerror(error); }

// Closes a descriptor when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// Exit code 3 gives {3, 0}, and a child ended by SIGKILL gives {0, 9}, so success() has to look at
// both fields.
ExitStatus decode_wait_status(int raw) {
  if (WIFSIGNALED(raw)) return ExitStatus{.code = 0, .signal = WTERMSIG(raw)};
  return ExitStatus{.code = WIFEXITED(raw) ? WEXITSTATUS(raw) : 0, .signal = 0};
}

// posix_spawn's three structures, released together, with the child's signal state reset: the
// shell may ignore or block signals (SIGPIPE, ...) and a child would otherwise inherit that.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    // posix_spawn ignores these attributes unless their flag is set. The flags are gathered here
    // and applied in start(), so a caller may add more until then.
    flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }

  // Descriptors 0..2 as given; every other descriptor of the shell (sockets, the display
  // connection, pipes of other children) is closed in the child.
  void std_streams(int in, int out, int err) {
    // A negative number leaves that stream inherited. The child performs these actions in
    // sequence, so the order matters: closing from 3 upwards first would remove the sources before
    // they are duplicated.
    if (in >= 0) posix_spawn_file_actions_adddup2(&actions, in, 0);
    if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, 1);
    if (err >= 0) posix_spawn_file_actions_adddup2(&actions, err, 2);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  }

  std::expected<pid_t, std::string> start(const std::filesystem::path& program, const std::vector<std::string>& args,
                                          char* const* envp) {
    posix_spawnattr_setflags(&attr, flags);
    std::vector<char*> argv;
    std::string program_text = program.string();
    argv.push_back(program_text.data());
    std::vector<std::string> copies(args);
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn returns the error number itself, so rc is turned into text and errno is not
    // consulted. It does not search PATH either, which is why callers pass a path from
    // resolve_program().
    int rc = posix_spawn(&pid, program_text.c_str(), &actions, &attr, argv.data(), envp);
    if (rc != 0) return std::unexpected(system_error_text(rc));
    return pid;
  }

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  short flags = 0;
};

std::expected<std::filesystem::path, std::string> resolve_program(const std::filesystem::path& program) {
  if (auto found = find_program(program.string())) return *found;
  return std::unexpected(system_error_text(ENOENT));
}

}  // namespace

// The source is left with pid -1 and no status, so its wait and kill methods report "no child
// process" and cannot touch the child that moved.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), status_(std::exchange(other.status_, std::nullopt)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  pid_ = std::exchange(other.pid_, -1);
  status_ = std::exchange(other.status_, std::nullopt);
  return *this;
}

std::expected<std::optional<ExitStatus>, std::string> ChildProcess::try_wait() {
  // A child can be reaped only once and waitpid would fail after that, so the stored status
  // answers later calls.
  if (status_) return status_;
  if (pid_ <= 0) return std::unexpected(std::string("no child process"));
  int raw = 0;
  pid_t rc;
  do rc = ::waitpid(pid_, &raw, WNOHANG);
  while (rc < 0 && errno == EINTR);
  if (rc < 0) return std::unexpected(system_error_text(errno));
  // Zero from WNOHANG means the child is still running. That is a success holding an empty
  // optional, distinct from the error case.
  if (rc == 0) return std::optional<ExitStatus>{};
  status_ = decode_wait_status(raw);
  return status_;
}

std::expected<void, std::string> ChildProcess::kill() {
  // Once the child is reaped its pid may belong to another process, so no signal is sent. A killed
  // child still has to be collected by wait() or try_wait().
  if (status_) return {};
  if (pid_ <= 0) return std::unexpected(std::string("no child process"));
  if (::kill(pid_, SIGKILL) != 0) return std::unexpected(system_error_text(errno));
  return {};
}

std::expected<ExitStatus, std::string> ChildProcess::wait() {
  if (status_) return *status_;
  if (pid_ <= 0) return std::unexpected(std::string("no child process"));
  int raw = 0;
  pid_t rc;
  do rc = ::waitpid(pid_, &raw, 0);
  while (rc < 0 && errno == EINTR);
  if (rc < 0) return std::unexpected(system_error_text(errno));
  status_ = decode_wait_status(raw);
  return *status_;
}

std::expected<ChildProcess, std::string> spawn(const SpawnOptions& options) {
  auto program = resolve_program(options.program);
  if (!program) return std::unexpected(program.error());

  // The parent's environment with the extra values replacing same-named entries.
  std::vector<std::string> env_entries;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    std::string_view entry(*e);
    std::string_view key = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& [k, v] : options.extra_env) replaced = replaced || k == key;
    if (!replaced) env_entries.emplace_back(entry);
  }
  for (const auto& [k, v] : options.extra_env) env_entries.push_back(k + "=" + v);
  std::vector<char*> envp;
  // Pointers are taken only when env_entries is complete, as growing the vector could move the
  // strings and leave earlier pointers dangling.
  for (auto& entry : env_entries) envp.push_back(entry.data());
  envp.push_back(nullptr);

  // Each stream gets its own append handle; one that cannot be opened is discarded.
  auto open_output = [&]() -> int {
    // O_APPEND sends each write to the current end, so the two handles on one file do not
    // overwrite each other. The mode 0600 matters only when the file is created here.
    int fd = ::open(options.output_file->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    return fd >= 0 ? fd : ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  };
  Fd out(options.output_file ? open_output() : -1);
  Fd err(options.output_file ? open_output() : -1);

  SpawnSetup setup;
  setup.std_streams(-1, out.get(), err.get());
  if (options.cwd) {
    // The output file is already open by now, so a relative output path is taken from the parent's
    // directory and not from cwd.
    int rc = posix_spawn_file_actions_addchdir_np(&setup.actions, options.cwd->c_str());
    if (rc != 0) return std::unexpected(system_error_text(rc));
  }
  if (options.new_process_group) {
    posix_spawnattr_setpgroup(&setup.attr, 0);
    setup.flags |= POSIX_SPAWN_SETPGROUP;
  }
  auto pid = setup.start(*program, options.args, envp.data());
  if (!pid) return std::unexpected(pid.error());
  return ChildProcess(*pid);
}

std::expected<CommandOutput, std::string> run_to_completion(const std::filesystem::path& program,
                                                            const std::vector<std::string>& args) {
  auto resolved = resolve_program(program);
  if (!resolved) return std::unexpected(resolved.error());

  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return std::unexpected(system_error_text(errno));
  Fd read_end(pipe_fds[0]);
  Fd write_end(pipe_fds[1]);
  Fd null_in(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  Fd null_out(::open("/dev/null", O_WRONLY | O_CLOEXEC));

  SpawnSetup setup;
  setup.std_streams(null_in.get(), write_end.get(), null_out.get());
  auto pid = setup.start(*resolved, args, environ);
  if (!pid) return std::unexpected(pid.error());
  // The parent's copy must go, or the pipe keeps a writer and the read loop below never sees end
  // of file.
  write_end.reset();

  CommandOutput output;
  char buffer[4096];
  // Output is drained before the wait: a child that fills the pipe blocks in its write, and
  // waiting for it first would leave both stuck. A read error other than EINTR ends the capture
  // with what has arrived.
  for (;;) {
    ssize_t n = ::read(read_end.get(), buffer, sizeof buffer);
    if (n > 0) {
      output.stdout_text.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  int raw = 0;
  pid_t rc;
  do rc = ::waitpid(*pid, &raw, 0);
  while (rc < 0 && errno == EINTR);
  if (rc < 0) return std::unexpected(system_error_text(errno));
  output.status = decode_wait_status(raw);
  return output;
}

std::optional<std::filesystem::path> find_program(const std::string& name) {
  auto executable = [](const std::filesystem::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
  };
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string::npos) {
    if (executable(name)) return std::filesystem::path(name);
    return std::nullopt;
  }
  const char* path_var = std::getenv("PATH");
  std::string_view search = path_var != nullptr ? path_var : "/bin:/usr/bin";
  for (;;) {
    size_t colon = search.find(':');
    // With PATH "/a::/b" the candidates are /a/name, ./name and /b/name in turn, as an empty
    // element stands for the current directory.
    std::string_view dir = search.substr(0, colon);
    std::filesystem::path candidate = std::filesystem::path(dir.empty() ? "." : std::string(dir)) / name;
    if (executable(candidate)) return candidate;
    if (colon == std::string_view::npos) break;
    search.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

std::optional<std::vector<std::string>> process_command_line(pid_t pid) {
  if (pid <= 0) return std::nullopt;
  std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  if (!file) return std::nullopt;
  std::string raw((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return std::nullopt;
  std::vector<std::string> args;
  size_t start = 0;
  // Arguments end in NUL: "ls\0-l\0" gives {"ls", "-l"}, and an empty argument is kept as an empty
  // string. An empty file, as for a zombie, gives an empty vector instead of none.
  while (start < raw.size()) {
    size_t end = raw.find('\0', start);
    if (end == std::string::npos) end = raw.size();
    args.emplace_back(raw, start, end - start);
    start = end + 1;
  }
  return args;
}

std::vector<pid_t> process_group_members(pid_t pgid) {
  std::vector<pid_t> members;
  if (pgid <= 0) return members;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    std::ifstream file(entry.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // "pid (comm) state ppid pgrp ...": the command name may hold anything, so read after its end.
    auto close = stat.rfind(')');
    // This also skips a process that ended after the listing, because its stat then reads as
    // empty.
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    long ppid = 0, pgrp = 0;
    if (rest >> state >> ppid >> pgrp && pgrp == pgid) members.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return members;
}

}  // namespace pylo::toolkit
