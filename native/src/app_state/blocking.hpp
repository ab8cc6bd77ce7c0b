#pragma once
// Slow blocking work (a file panel waiting for the user, reading a document)
// run on the task runtime's blocking pool while the calling task waits, so it
// ties up a blocking worker rather than a command worker.
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "app_state/app_state.hpp"
#include "lib/result.hpp"

namespace app_state {

// The work's answer; a failure when it threw (`stopped_text` when what it threw
// says nothing) or the pool dropped it unrun.
template <class T>
lib::Result<T> on_blocking_pool(AppState& app, std::function<lib::Result<T>()> work, const char* stopped_text) {
  auto answer = std::make_shared<std::promise<lib::Result<T>>>();
  auto future = answer->get_future();
  app.runtime.spawn_blocking([answer, work = std::move(work), stopped_text] {
    try {
      answer->set_value(work());
    } catch (const std::exception& e) {
      answer->set_value(lib::fail(e.what()));
    } catch (...) {
      answer->set_value(lib::fail(stopped_text));
    }
  });
  try {
    return future.get();
  } catch (const std::exception& e) {
    return lib::fail(e.what());
  }
}

}  // namespace app_state
