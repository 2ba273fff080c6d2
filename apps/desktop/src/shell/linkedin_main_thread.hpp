#pragma once
// Window and cookie operations must run on the main thread; the LinkedIn commands' blocking steps
// hand them over and wait for the result here.
#include <chrono>
#include <condition_variable>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "../lib/toolkit/app_handle.hpp"

namespace pylo::shell {

// Long enough for a window to be built on a loaded machine; a main loop that has stopped (the
// program is exiting) must not keep a blocking thread forever.
inline constexpr std::chrono::seconds kMainThreadWait{30};
inline constexpr const char* kMainThreadGone = "the window system did not answer (the program is exiting?)";

template <class T>
class MainThreadResult {
 public:
  void set(T value) {
    {
      std::lock_guard lock(mutex_);
      if (value_ || abandoned_) return;
      value_ = std::move(value);
    }
    done_.notify_all();
  }
  // No value will come: the task and every copy of its delivery function are gone.
  void abandon() {
    {
      std::lock_guard lock(mutex_);
      abandoned_ = true;
    }
    done_.notify_all();
  }
  std::optional<T> wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    done_.wait_for(lock, timeout, [&] { return value_.has_value() || abandoned_; });
    return std::move(value_);
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  std::optional<T> value_;
  bool abandoned_ = false;
};

// Runs `task` on the main thread with a function that delivers its result (which may be called
// later, from a callback) and waits for that result. Blocking-pool threads only.
template <class T>
std::expected<T, std::string> wait_on_main(toolkit::AppHandle& app,
                                           std::function<void(toolkit::AppHandle&, std::function<void(T)>)> task) {
  auto result = std::make_shared<MainThreadResult<T>>();
  // Shared by the task and its delivery function: when the last of them is destroyed without a
  // value (a stopped main loop drops its work), the wait ends at once instead of timing out.
  struct Abandon {
    std::shared_ptr<MainThreadResult<T>> result;
    ~Abandon() { result->abandon(); }
  };
  auto pending = std::make_shared<Abandon>(result);
  app.run_on_main([&app, pending, task = std::move(task)] {
    task(app, [pending](T value) { pending->result->set(std::move(value)); });
  });
  pending.reset();
  auto value = result->wait(kMainThreadWait);
  if (!value) return std::unexpected(std::string(kMainThreadGone));
  return std::move(*value);
}

// The same for a task that answers at once.
template <class T>
std::expected<T, std::string> call_on_main(toolkit::AppHandle& app, std::function<T(toolkit::AppHandle&)> task) {
  return wait_on_main<T>(
      app, [task = std::move(task)](toolkit::AppHandle& a, std::function<void(T)> done) { done(task(a)); });
}

}  // namespace pylo::shell
