/*
 * Launches the sync agent in a process group of its own and stops agents through the system's
 * `kill`, with TERM first and KILL once the grace period has run out. launch_agent finds the
 * script, clears leftovers, writes the settings file and spawns, and only then stores the new pid
 * in memory and on disk. That order matters because the clean-up works from the previous launch's
 * group id and pid file. A pid read from the file or found on the port is signalled only after its
 * command line, or its group, has been matched.
 */
#include "agent_process.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "agent_state.hpp"

namespace pylo::shell {

namespace fs = std::filesystem;
using toolkit::ChildProcess;

namespace {

// Runs the system's `kill`; none when it could not be run, else whether it succeeded.
std::optional<bool> run_kill(const std::string& signal, pid_t pid, bool whole_group) {
  // None means `kill` itself could not run, false that it ran and failed. The probe loops take
  // both as "gone", so a system without `kill` ends the wait early instead of using up the grace
  // period.
  auto done = toolkit::run_to_completion("kill", kill_command_args(signal, pid, whole_group));
  if (!done) return std::nullopt;
  return done->status.success();
}

bool is_agent_process(pid_t pid) {
  auto args = toolkit::process_command_line(pid);
  return args.has_value() && is_agent_command_line(*args);
}

void terminate_stale(pid_t pid) {
  // The command line is read right before signalling, because the system may have given the pid to
  // an unrelated process.
  if (is_agent_process(pid)) terminate_with_grace(pid);
}

// A group id stays taken while any member lives, so members found under the id of a group we
// launched are what our agent left; an older group counts only while it still runs the agent.
bool is_our_group(pid_t pgid, pid_t launched_group) {
  auto members = toolkit::process_group_members(pgid);
  if (members.empty()) return false;
  // launched_group is 0 until the first launch of this run. parse_agent_pid yields only numbers
  // above 1, so the 0 matches no recorded pid.
  return pgid == launched_group || std::any_of(members.begin(), members.end(), is_agent_process);
}

std::string file_name_of(const std::string& arg) { return fs::path(arg).filename().string(); }

}  // namespace

std::expected<AgentCommand, std::string> choose_agent_command(const fs::path& resource_dir) {
  const fs::path script = resource_dir / kAgentScript;
  std::error_code ec;
  // An empty resource_dir would leave a bare relative script name, which would be looked up in the
  // working directory, so it is refused first. The error_code overload turns a file system error
  // into "not there" instead of an exception.
  if (resource_dir.empty() || !fs::is_regular_file(script, ec))
    return std::unexpected("Der Sync-Agent fehlt in dieser Installation (" + script.string() + ").");
  return AgentCommand{.program = "node", .args = {script.string()}};
}

std::vector<std::string> kill_command_args(const std::string& signal, pid_t pid, bool whole_group) {
  // For "-TERM" and pid 4321 this gives `-TERM -- -4321` for the group and `-TERM -- 4321` for the
  // single process.
  return {signal, "--", (whole_group ? "-" : "") + std::to_string(pid)};
}

bool is_agent_command_line(const std::vector<std::string>& args) {
  if (args.empty()) return false;
  const std::string program = file_name_of(args.front());
  if (program == "node" || program == "nodejs") {
    // Looks at every argument, since node's own options may stand before the script. Only file
    // names are compared, so the folder of an older installation does not matter.
    for (size_t i = 1; i < args.size(); ++i) {
      if (file_name_of(args[i]) == kAgentScript) return true;
    }
    return false;
  }
  if (program == "pnpm") {
    for (size_t i = 1; i < args.size(); ++i) {
      if (args[i] == std::string("--filter=") + kAgentPackage) return true;
      // The two-word form needs a following argument; the bounds test covers a command line that
      // ends in `--filter`.
      if (args[i] == "--filter" && i + 1 < args.size() && args[i + 1] == kAgentPackage) return true;
    }
  }
  return false;
}

void terminate_with_grace(pid_t pid) {
  // To `kill`, 0 means the caller's own group and -1 every process it may signal, so neither may
  // get through.
  if (pid <= 1) return;
  run_kill("-TERM", pid, true);
  // The group signal fails when the pid leads no group; this second one still reaches the process.
  run_kill("-TERM", pid, false);
  const auto deadline = std::chrono::steady_clock::now() + kAgentGracePeriod;
  for (;;) {
    if (std::chrono::steady_clock::now() >= deadline) {
      run_kill("-KILL", pid, true);
      run_kill("-KILL", pid, false);
      return;
    }
    auto alive = run_kill("-0", pid, false);
    // Signal 0 delivers nothing and only tests that the process exists. With 150 ms between
    // probes, at most 27 fit into the 4000 ms before KILL.
    if (!alive || !*alive) return;
    std::this_thread::sleep_for(kAgentProbeInterval);
  }
}

void terminate_group_with_grace(pid_t pgid) {
  if (pgid <= 1) return;
  run_kill("-TERM", pgid, true);
  const auto deadline = std::chrono::steady_clock::now() + kAgentGracePeriod;
  for (;;) {
    // Succeeds while the group has any member left. Probing before the deadline test spares a
    // group that ended during the last sleep the KILL.
    auto alive = run_kill("-0", pgid, true);
    if (!alive || !*alive) return;
    if (std::chrono::steady_clock::now() >= deadline) {
      run_kill("-KILL", pgid, true);
      return;
    }
    std::this_thread::sleep_for(kAgentProbeInterval);
  }
}

void terminate_with_grace(ChildProcess& child) {
  const pid_t pid = child.pid();
  if (pid <= 1) return;
  run_kill("-TERM", pid, true);
  // Once the child is reaped its pid may be reused, so from then on only the group is signalled.
  if (!child.reaped()) run_kill("-TERM", pid, false);
  const auto deadline = std::chrono::steady_clock::now() + kAgentGracePeriod;
  for (;;) {
    if (std::chrono::steady_clock::now() >= deadline) {
      run_kill("-KILL", pid, true);
      if (!child.reaped()) run_kill("-KILL", pid, false);
      return;
    }
    std::optional<bool> alive;
    if (!child.reaped()) {
      // Three outcomes: an error falls back to `kill -0`, an empty result means still running, and
      // an exit status leaves `alive` unset so that the group probe below decides in the same
      // round.
      auto ended = child.try_wait();
      if (!ended) {
        alive = run_kill("-0", pid, false);
      } else if (!ended->has_value()) {
        alive = true;
      }
    }
    // The child itself is gone; what it started in its group may still be shutting down.
    if (child.reaped()) alive = run_kill("-0", pid, true);
    if (!alive || !*alive) return;
    std::this_thread::sleep_for(kAgentProbeInterval);
  }
}

void kill_stale_agent(const fs::path& dir, pid_t launched_group) {
  const fs::path pid_file = dir / kAgentPidFile;
  if (std::ifstream in{pid_file}) {
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (auto pid = parse_agent_pid(text)) {
      if (is_agent_process(*pid))
        terminate_with_grace(*pid);
      else if (is_our_group(*pid, launched_group))
        terminate_group_with_grace(*pid);
    }
  }
  std::error_code ignored;
  // Removed even when its content was unusable or nothing was stopped, so a stale pid is not
  // considered again at the next start.
  fs::remove(pid_file, ignored);

  // `-t` prints bare pids, one per line, and the LISTEN filter leaves out clients connected to the
  // port. This finds an agent that the pid file does not name.
  auto listeners = toolkit::run_to_completion("lsof", {"-ti", "tcp:" + std::to_string(kAgentPort), "-sTCP:LISTEN"});
  if (!listeners) return;
  std::istringstream lines(listeners->stdout_text);
  for (std::string line; std::getline(lines, line);) {
    if (auto pid = parse_agent_pid(line)) terminate_stale(*pid);
  }
}

std::expected<ChildProcess, std::string> launch_agent(const toolkit::AppHandle& app, const AgentSettings& settings) {
  auto command = choose_agent_command(app.paths().resource_dir);
  if (!command) return std::unexpected(command.error());
  auto dir = agent_dir(app);
  if (!dir) return std::unexpected(dir.error());
  auto& launched_group = app.state<AgentState>().launched_group;
  kill_stale_agent(*dir, launched_group);
  if (auto written = write_agent_env(*dir, settings); !written) return std::unexpected(written.error());

  toolkit::SpawnOptions options{
      .program = command->program,
      .args = command->args,
      .cwd = std::nullopt,
      .extra_env = {{"PYLO_API_URL", settings.api_url},
                    {"PYLO_AGENT_TOKEN", settings.agent_token},
                    {"PYLO_CONNECTED_ACCOUNT_ID", settings.connected_account_id},
                    {"PYLO_WA_AUTH_DIR", (*dir / kAgentAuthDir).string()},
                    {"PYLO_WA_WS_PORT", std::to_string(kAgentPort)}},
      .output_file = *dir / kAgentLogFile,
      .new_process_group = true,
  };
  auto child = toolkit::spawn(options);
  // After a failed spawn launched_group keeps its earlier value, so a later clean-up can still
  // recognise that group.
  if (!child) {
    return std::unexpected("Sync-Agent konnte nicht gestartet werden (" + child.error() + "). Ist node im PATH?");
  }
  launched_group = child->pid();
  // A pid file that cannot be opened does not fail the launch; the port lookup can still find the
  // agent while it listens.
  if (std::ofstream out{*dir / kAgentPidFile, std::ios::trunc}) out << child->pid();
  return std::move(*child);
}

}  // namespace pylo::shell
