#pragma once
// A fixed number of request threads with a bounded queue in front of them.
// The connections themselves are served without threads (see connection.hpp);
// only a request whose head and body have arrived becomes a task here, so a
// slow client never holds one. When as many tasks wait as the queue takes,
// the next is refused at once and its request answered "busy": what waits is
// bounded, in count and so in memory.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace http {

class WorkerPool {
 public:
  WorkerPool(std::size_t threads, std::size_t most_waiting);
  ~WorkerPool();  // runs what waits, then joins
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues the task; false (and nothing queued) when `most_waiting` wait.
  bool try_post(std::function<void()> task);

 private:
  void work();

  std::size_t most_waiting_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> waiting_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// Bytes of request bodies held in memory at once, across all connections:
// a body's length is taken before it is read and given back when its
// request is done.
class ByteBudget {
 public:
  explicit ByteBudget(std::size_t total) : left_(total) {}
  bool take(std::size_t bytes);
  void give(std::size_t bytes);

 private:
  std::mutex mutex_;
  std::size_t left_;
};

}  // namespace http
