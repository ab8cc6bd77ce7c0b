/*
 * Tasks pass from try_post to the threads through one queue guarded by mutex_; ready_ wakes one
 * thread for a new task and all of them at shutdown. ByteBudget is a counter under its own lock,
 * apart from the pool.
 */
#include "http/worker_pool.hpp"

#include <cstdio>
#include <exception>

namespace http {

WorkerPool::WorkerPool(std::size_t threads, std::size_t most_waiting) : most_waiting_(most_waiting) {
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

bool WorkerPool::try_post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (waiting_.size() >= most_waiting_) return false;
    waiting_.push_back(std::move(task));
  }
  ready_.notify_one();
  return true;
}

void WorkerPool::work() {
  while (true) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
      // A stopping thread leaves only once the queue is empty, so tasks already accepted still
      // run.
      if (waiting_.empty()) return;
      task = std::move(waiting_.front());
      waiting_.pop_front();
    }
    try {
      task();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "A request task failed: %s\n", error.what());
    }
  }
}

bool ByteBudget::take(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  // Compared before subtracting, because left_ is unsigned and would wrap around to a huge budget.
  if (bytes > left_) return false;
  left_ -= bytes;
  return true;
}

void ByteBudget::give(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  left_ += bytes;
}

}  // namespace http
