#pragma once
// The asynchronous task runtime: command tasks and the background loops run on
// its worker threads; slow blocking work goes to a pool of its own so it never
// starves the command tasks.
#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

#include <functional>
#include <thread>

namespace lib {

class TaskRuntime {
 public:
  TaskRuntime()
      : workers_(std::max(4u, std::thread::hardware_concurrency())), blocking_(8) {}
  ~TaskRuntime() { stop(); }

  void spawn(std::function<void()> task) { asio::post(workers_, std::move(task)); }
  void spawn_blocking(std::function<void()> task) { asio::post(blocking_, std::move(task)); }

  // Stops taking work and waits for the running tasks.
  void stop() {
    workers_.stop();
    blocking_.stop();
    workers_.join();
    blocking_.join();
  }

 private:
  asio::thread_pool workers_;
  asio::thread_pool blocking_;
};

}  // namespace lib
