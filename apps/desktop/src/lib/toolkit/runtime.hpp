#pragma once
// The task runtime of the command bridge: a fixed worker pool for asynchronous commands and a
// separate, growing pool for their blocking steps (waits, file and network I/O), so that a slow
// step never holds up other commands.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pylo::toolkit {

class ThreadPool {
 public:
  // Starts `min_threads` at once and more on demand, while every started thread is busy, up to
  // `max_threads`. Started threads stay until the pool is destroyed.
  ThreadPool(std::string name, std::size_t min_threads, std::size_t max_threads);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Queues a task; callable from any thread. A task that throws is reported on stderr and the
  // thread goes on. Tasks still queued when the pool closes are dropped unrun.
  void submit(std::function<void()> task);

  // Stops taking tasks and drops the queued ones; then waits for the running ones.
  void close();
  void join();

 private:
  void start_thread_locked();
  void loop();

  std::string name_;
  std::size_t max_threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

class Runtime {
 public:
  explicit Runtime(std::size_t workers = default_workers(), std::size_t max_blocking = 256);
  // Closes both pools before waiting for either: tasks of each may still submit to the other.
  ~Runtime();

  // An asynchronous command's task.
  void spawn(std::function<void()> task) { workers_.submit(std::move(task)); }
  // A step that may block for a while.
  void spawn_blocking(std::function<void()> task) { blocking_.submit(std::move(task)); }

  static std::size_t default_workers();

 private:
  ThreadPool workers_;
  ThreadPool blocking_;
};

}  // namespace pylo::toolkit
