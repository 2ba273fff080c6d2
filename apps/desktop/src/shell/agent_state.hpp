#pragma once
// The supervised sync-agent process: at most one, behind one lock held for the whole of a start,
// a stop or a running check.
#include <sys/types.h>

#include <atomic>
#include <optional>

#include "../lib/toolkit/process.hpp"
#include "poison_mutex.hpp"

namespace pylo::shell {

struct AgentState {
  // The agent this program launched; its pid is also its process group's id.
  PoisonMutex<std::optional<toolkit::ChildProcess>> child;
  // The process group of the agent launched last in this run, kept when the agent itself has
  // ended: what it started may still run in that group.
  std::atomic<pid_t> launched_group{0};
};

}  // namespace pylo::shell
