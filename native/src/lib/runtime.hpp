#pragma once
// The asynchronous task runtime: command tasks and the background loops run on
// its worker threads; slow blocking work goes to a pool of its own so it never
// starves the command tasks, and so does the page's SQL. The page's SQL pool is
// small on purpose: each of its threads holds one of the company pool's ten
// connections while it runs, and the rest must stay free for the commands.
#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

#include <functional>
#include <thread>

namespace lib {

class TaskRuntime {
 public:
  TaskRuntime()
      : workers_(std::max(4u, std::thread::hardware_concurrency())), blocking_(8), page_sql_(kPageSqlThreads) {}

  static constexpr int kPageSqlThreads = 4;
  ~TaskRuntime() { stop(); }

  void spawn(std::function<void()> task) { asio::post(workers_, std::move(task)); }
  void spawn_blocking(std::function<void()> task) { asio::post(blocking_, std::move(task)); }
  void spawn_page_sql(std::function<void()> task) { asio::post(page_sql_, std::move(task)); }

  // Stops taking work and waits for the running tasks.
  void stop() {
    workers_.stop();
    blocking_.stop();
    page_sql_.stop();
    workers_.join();
    blocking_.join();
    page_sql_.join();
  }

 private:
  asio::thread_pool workers_;
  asio::thread_pool blocking_;
  asio::thread_pool page_sql_;
};

}  // namespace lib
