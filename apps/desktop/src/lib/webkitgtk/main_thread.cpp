#include "main_thread.hpp"

namespace pylo::webkitgtk {

void post_to_main(Lifetime alive, std::function<void()> task) {
  struct Posted {
    Lifetime alive;
    std::function<void()> task;
  };
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* posted = static_cast<Posted*>(data);
        if (!posted->alive.expired()) posted->task();
        return G_SOURCE_REMOVE;
      },
      new Posted{std::move(alive), std::move(task)}, [](gpointer data) { delete static_cast<Posted*>(data); });
}

void MainThreadTasks::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (!closed_) {
      std::uint64_t id = next_id_++;
      auto* ticket = new Ticket{weak_from_this(), id};
      // Added under the lock: the source cannot run before its task is in the table.
      guint source = g_idle_add_full(G_PRIORITY_DEFAULT, &MainThreadTasks::run_ticket, ticket,
                                     [](gpointer data) { delete static_cast<Ticket*>(data); });
      waiting_.emplace(id, Waiting{source, std::move(task)});
      return;
    }
  }
  // `task` is dropped here, outside the lock.
}

void MainThreadTasks::close() {
  std::map<std::uint64_t, Waiting> dropped;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped.swap(waiting_);
  }
  for (auto& [id, waiting] : dropped) g_source_remove(waiting.source);
  // The tasks die here, outside the lock: destroying one may post again.
}

gboolean MainThreadTasks::run_ticket(gpointer data) {
  auto* ticket = static_cast<Ticket*>(data);
  if (auto tasks = ticket->tasks.lock()) {
    std::function<void()> task;
    {
      std::lock_guard lock(tasks->mutex_);
      auto it = tasks->waiting_.find(ticket->id);
      if (it == tasks->waiting_.end()) return G_SOURCE_REMOVE;
      task = std::move(it->second.task);
      tasks->waiting_.erase(it);
    }
    task();
  }
  return G_SOURCE_REMOVE;
}

}  // namespace pylo::webkitgtk
