#pragma once
// Pending LinkedIn bridge calls: request id -> the waiting call's one-shot reply. The lock is held
// only to insert, remove or answer one entry, never while waiting.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "../lib/toolkit/ipc.hpp"
#include "poison_mutex.hpp"

namespace pylo::shell {

// The reply channel of one waiting call: carries at most one JSON value. The sender keeps the
// entry in the table; the waiting call keeps its own reference and waits outside the table's lock.
// It also keeps the call's script: a page replaced before it answered took the call with it, and
// the page that replaces it is given the call again.
class PendingBridgeCall {
 public:
  explicit PendingBridgeCall(std::string call_script) : call_script_(std::move(call_script)) {}

  const std::string& call_script() const { return call_script_; }

  // False when a value was already sent (the first one wins).
  bool send(toolkit::Json value) {
    {
      std::lock_guard lock(mutex_);
      if (value_) return false;
      value_ = std::move(value);
    }
    arrived_.notify_all();
    return true;
  }

  // The value, or none when `timeout` passes first or the channel is closed without one.
  std::optional<toolkit::Json> receive_for(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, timeout, [&] { return value_.has_value() || closed_; });
    return value_;
  }

  // Ends the wait without a value (the program is exiting).
  void close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    arrived_.notify_all();
  }

 private:
  const std::string call_script_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::optional<toolkit::Json> value_;
  bool closed_ = false;
};

struct LinkedinFetchState {
  PoisonMutex<std::map<std::string, std::shared_ptr<PendingBridgeCall>>> pending;
  // Set when the program exits: requests in flight stop, and a bridge call that comes later is
  // refused instead of waiting for a page. Read under the lock of `pending` when a call is added.
  std::atomic<bool> closed{false};
};

}  // namespace pylo::shell
