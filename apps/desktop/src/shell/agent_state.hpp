#pragma once
// The supervised sync-agent process: at most one, behind one lock held for the whole of a start,
// a stop or a running check.
#include <optional>

#include "poison_mutex.hpp"

namespace pylo::shell {

struct AgentProcess;  // the child-process handle; defined with the supervision code

struct AgentState {
  PoisonMutex<std::optional<AgentProcess*>> child;  // placeholder type until supervision lands
};

}  // namespace pylo::shell
