#pragma once
// Child processes: start one with arguments, working directory, extra environment, output
// appended to a file and a process group of its own; poll, kill and wait for it; or run a short
// command to completion and capture what it prints. Plain POSIX.
#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pylo::toolkit {

struct SpawnOptions {
  std::filesystem::path program;                               // a path, or a bare name looked up on PATH
  std::vector<std::string> args;                               // without the program name
  std::optional<std::filesystem::path> cwd;                    // none: the parent's
  std::vector<std::pair<std::string, std::string>> extra_env;  // added to (or replacing in) the parent's
  std::optional<std::filesystem::path> output_file;            // stdout and stderr appended here; none: inherited
  bool new_process_group = false;                              // group id = the child's pid
};

// How a process ended.
struct ExitStatus {
  int code = 0;    // exit code when it exited normally
  int signal = 0;  // the signal that ended it, else 0
  bool success() const { return signal == 0 && code == 0; }
};

// Owns one started child. Moving hands the child over; destroying the handle does not stop the
// child (a supervised agent outlives a crashed shell on purpose: the next start cleans it up).
class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() = default;

  pid_t pid() const { return pid_; }
  // True once wait() or try_wait() has collected the exit status; the pid may be reused then.
  bool reaped() const { return status_.has_value(); }

  // Without blocking: the exit status once the child has ended, none while it runs.
  std::expected<std::optional<ExitStatus>, std::string> try_wait();
  // Sends SIGKILL to the child itself; a no-op once it has been reaped.
  std::expected<void, std::string> kill();
  // Blocks until the child has ended.
  std::expected<ExitStatus, std::string> wait();

 private:
  friend std::expected<ChildProcess, std::string> spawn(const SpawnOptions& options);
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  pid_t pid_ = -1;
  std::optional<ExitStatus> status_;
};

// Starts a child. Errors carry the system's text, e.g. "No such file or directory".
std::expected<ChildProcess, std::string> spawn(const SpawnOptions& options);

struct CommandOutput {
  ExitStatus status;
  std::string stdout_text;  // standard error is discarded
};

// Runs a command to completion with stdin from /dev/null. An error means it could not be run.
std::expected<CommandOutput, std::string> run_to_completion(const std::filesystem::path& program,
                                                            const std::vector<std::string>& args);

// The first executable `name` on PATH (or `name` itself when it contains a slash).
std::optional<std::filesystem::path> find_program(const std::string& name);

// The argument vector a process was started with (/proc/<pid>/cmdline); none when it is gone or
// cannot be read.
std::optional<std::vector<std::string>> process_command_line(pid_t pid);

// The processes whose process group is `pgid`, as /proc lists them now (zombies included).
std::vector<pid_t> process_group_members(pid_t pgid);

}  // namespace pylo::toolkit
