#pragma once
// Starts a bound HTTP stand-in serving on a thread of its own and returns once
// it serves. httplib's stop() does nothing until the server has started
// listening, so a stand-in stopped right after it was made would otherwise
// listen for ever and its owner would wait for the thread for ever.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace testing_support {

inline std::thread listen_in_background(httplib::Server& server) {
  auto ended = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([&server, ended] {
    server.listen_after_bind();
    *ended = true;
  });
  while (!server.is_running() && !*ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return thread;
}

}  // namespace testing_support
