#pragma once
// Pending LinkedIn bridge calls: request id -> the waiting call's one-shot reply. The lock is held
// only to insert, remove or answer one entry, never while waiting.
#include <map>
#include <memory>
#include <string>

#include "poison_mutex.hpp"

namespace pylo::shell {

struct PendingBridgeCall;  // the one-shot reply channel; defined with the bridge-call code

struct LinkedinFetchState {
  PoisonMutex<std::map<std::string, std::shared_ptr<PendingBridgeCall>>> pending;
};

}  // namespace pylo::shell
