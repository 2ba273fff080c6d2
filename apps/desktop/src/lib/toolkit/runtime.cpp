/*
 * Runs queued tasks on threads that sleep on one condition variable per pool, with the queue, idle
 * count and stop flag guarded by the pool's mutex. submit() queues a task and may start a thread;
 * loop() takes tasks in order and runs them with the mutex released. Shutdown is close() and then
 * join(), and Runtime closes both of its pools before joining either.
 */
#include "runtime.hpp"

#include <algorithm>
#include <exception>

#include <fmt/format.h>

namespace pylo::toolkit {

ThreadPool::ThreadPool(std::string name, std::size_t min_threads, std::size_t max_threads)
    : name_(std::move(name)), max_threads_(std::max<std::size_t>(1, max_threads)) {
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < std::min(min_threads, max_threads_); ++i) start_thread_locked();
}

ThreadPool::~ThreadPool() {
  close();
  join();
}

void ThreadPool::close() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(queue_);
  }
  wake_.notify_all();
  // `dropped` dies here, outside the lock: its tasks may own responders that answer on destruction.
}

void ThreadPool::join() {
  // Walks threads_ without the lock, which works only after close(): from then on submit() starts
  // no thread.
  for (auto& thread : threads_)
    if (thread.joinable()) thread.join();
}

void ThreadPool::submit(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    queue_.push_back(std::move(task));
    // With one idle thread and two queued tasks, 1 < 2 starts another thread, up to the limit.
    if (idle_ < queue_.size() && threads_.size() < max_threads_) start_thread_locked();
  }
  wake_.notify_one();
}

void ThreadPool::start_thread_locked() {
  threads_.emplace_back([this] { loop(); });
}

void ThreadPool::loop() {
  std::unique_lock lock(mutex_);
  while (true) {
    ++idle_;
    wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    --idle_;
    if (stopping_) return;
    auto task = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    try {
      task();
    } catch (const std::exception& e) {
      fmt::print(stderr, "{}: a task failed: {}\n", name_, e.what());
    } catch (...) {
      fmt::print(stderr, "{}: a task failed\n", name_);
    }
    task = nullptr;  // release what the task owned before taking the lock again
    lock.lock();
  }
}

Runtime::Runtime(std::size_t workers, std::size_t max_blocking)
    : workers_("worker pool", workers, workers), blocking_("blocking pool", 0, max_blocking) {}

Runtime::~Runtime() {
  workers_.close();
  blocking_.close();
  workers_.join();
  blocking_.join();
}

// hardware_concurrency() may return 0 when the count is unknown, so two is the floor.
std::size_t Runtime::default_workers() { return std::max(2u, std::thread::hardware_concurrency()); }

}  // namespace pylo::toolkit
