#pragma once
// The supervised sync-agent process: at most one, behind one lock held for the whole of a start,
// a stop or a running check.
#include <optional>

#include "../lib/toolkit/process.hpp"
#include "poison_mutex.hpp"

namespace pylo::shell {

struct AgentState {
  // The agent this program launched; its pid is also its process group's id.
  PoisonMutex<std::optional<toolkit::ChildProcess>> child;
};

}  // namespace pylo::shell
