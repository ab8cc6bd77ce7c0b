#pragma once
// Slow blocking work (a file panel waiting for the user, reading a document)
// run on the task runtime's blocking pool while the calling task waits, so it
// ties up a blocking worker rather than a command worker.
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "lib/app.hpp"
#include "lib/result.hpp"

namespace lib {

// The work's answer; a failure when it threw (`stopped_text` when what it threw
// says nothing) or the pool dropped it unrun.
template <class T>
Result<T> on_blocking_pool(App& app, std::function<Result<T>()> work, const char* stopped_text) {
  auto answer = std::make_shared<std::promise<Result<T>>>();
  auto future = answer->get_future();
  app.runtime.spawn_blocking([answer, work = std::move(work), stopped_text] {
    try {
      answer->set_value(work());
    } catch (const std::exception& e) {
      answer->set_value(fail(e.what()));
    } catch (...) {
      answer->set_value(fail(stopped_text));
    }
  });
  try {
    return future.get();
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

}  // namespace lib
