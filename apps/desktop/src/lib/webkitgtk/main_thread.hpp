#pragma once
// Work handed to the main thread, and answers owed to callers when the backend stops first.
#include <glib.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace pylo::webkitgtk {

// Held by the backend while it exists; work handed to the main thread checks it before running,
// so that an answer or event that arrives while the program shuts down finds nothing to touch.
using Lifetime = std::weak_ptr<const void>;

void post_to_main(Lifetime alive, std::function<void()> task);

// Work handed over with run_on_main, and failures answered later to callers that asked for an
// answer on the main thread. Kept here, not only in GLib's queue, because a stopped main loop
// never runs its queue: close() drops what is waiting and all that comes later, and a thread
// waiting for a dropped task's result learns of it when the task is destroyed.
class MainThreadTasks : public std::enable_shared_from_this<MainThreadTasks> {
 public:
  void post(std::function<void()> task);
  // Main thread only.
  void close();

 private:
  struct Waiting {
    guint source;
    std::function<void()> task;
  };
  struct Ticket {
    std::weak_ptr<MainThreadTasks> tasks;
    std::uint64_t id;
  };

  static gboolean run_ticket(gpointer data);

  std::mutex mutex_;
  std::map<std::uint64_t, Waiting> waiting_;
  std::uint64_t next_id_ = 0;
  bool closed_ = false;
};

// Answers an asynchronous WebKit operation once: with WebKit's result, or with a failure when the
// backend stops first. WebKit completes its operations through the main loop, so once that has
// stopped it never would, and whoever waits for the answer would wait in vain.
template <class T>
struct OnceAnswer {
  std::function<void(T)> done;
  void operator()(T value) {
    if (auto d = std::exchange(done, nullptr)) d(std::move(value));
  }
};

// The answers still owed by WebKit operations in flight.
class PendingAnswers {
 public:
  // Registers `done` to be answered with a failure if the backend stops before WebKit answers.
  template <class T>
  std::shared_ptr<OnceAnswer<T>> answer_at_stop(std::function<void(T)> done) {
    auto answer = std::make_shared<OnceAnswer<T>>(OnceAnswer<T>{std::move(done)});
    std::erase_if(unanswered_, [](const auto& entry) { return entry.first.expired(); });
    unanswered_.emplace_back(answer, [weak = std::weak_ptr(answer)] {
      if (auto a = weak.lock()) (*a)(std::unexpected(std::string("the application is exiting")));
    });
    return answer;
  }

  void fail_all() {
    for (auto& [answer, fail] : std::exchange(unanswered_, {})) fail();
  }

 private:
  std::vector<std::pair<std::weak_ptr<void>, std::function<void()>>> unanswered_;
};

}  // namespace pylo::webkitgtk
