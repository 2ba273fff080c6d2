#pragma once
// Starting and stopping the sync agent's process: the launch with its settings, the graceful stop
// (TERM, probes, KILL), and the clean-up of agents left behind by an earlier run.
#include <sys/types.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../lib/toolkit/app_handle.hpp"
#include "../lib/toolkit/process.hpp"
#include "agent_files.hpp"

namespace pylo::shell {

inline constexpr std::chrono::milliseconds kAgentGracePeriod{4000};
inline constexpr std::chrono::milliseconds kAgentProbeInterval{150};
inline constexpr const char* kAgentScript = "pylo-sync.mjs";
// The workspace package of the agent, which earlier builds ran under pnpm: such an agent left
// running is still recognised as ours.
inline constexpr const char* kAgentPackage = "sync-agent";

// How the agent is run: its script among the program's resources, under node. The resources are
// found from the program's own location (beside it in a build tree, the installed data folder
// otherwise), never from the working directory, which a launcher chooses. Fails, naming where the
// script was looked for, when it is not there.
struct AgentCommand {
  std::filesystem::path program;
  std::vector<std::string> args;
};
std::expected<AgentCommand, std::string> choose_agent_command(const std::filesystem::path& resource_dir);

// Arguments for the system's `kill`. The target always follows "--": on procps 4.0 a negative
// number right after the signal is taken for -1, which signals every process the user may reach.
std::vector<std::string> kill_command_args(const std::string& signal, pid_t pid, bool whole_group);

// Whether a command line plainly runs our agent: node with the agent script, or pnpm running the
// agent package. Only such a process is stopped when found through a stale pid file or the port.
bool is_agent_command_line(const std::vector<std::string>& args);

// Starts the agent: cleans up stale agents, writes agent.env, starts the child in a process group
// of its own with output appended to agent.log, and records its pid in agent.pid.
std::expected<toolkit::ChildProcess, std::string> launch_agent(const toolkit::AppHandle& app,
                                                               const AgentSettings& settings);

// TERM to the group `pid` leads and to the process, a probe every 150 ms, KILL to both after 4 s.
void terminate_with_grace(pid_t pid);
// The same for the supervised child, probed through its handle: an exited child is a zombie that
// `kill -0` would report alive for the whole grace period. Waits for the rest of its group too.
void terminate_with_grace(toolkit::ChildProcess& child);

// TERM to the process group `pgid`, a probe every 150 ms, KILL after 4 s; for a group whose
// leader has ended.
void terminate_group_with_grace(pid_t pgid);

// Stops an agent recorded in agent.pid and one listening on the agent port, each only if it is
// plainly our agent; removes agent.pid. When the recorded agent has ended, what still runs in its
// process group is stopped if that group is ours: `launched_group` (launched in this run), or one
// with a member running the agent. Every failure is ignored.
void kill_stale_agent(const std::filesystem::path& dir, pid_t launched_group);

}  // namespace pylo::shell
