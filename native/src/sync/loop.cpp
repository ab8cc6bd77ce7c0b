#include "sync/loop.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

#include "account/account_config.hpp"
#include "lib/app.hpp"

namespace syncing {

namespace {

constexpr auto timer = std::chrono::seconds(15);
constexpr auto settle_after_wake = std::chrono::seconds(2);

// Sleeps, but returns early when the loop is asked to stop.
void pause(std::stop_token stop, std::chrono::seconds length) {
  std::mutex mutex;
  std::condition_variable_any changed;
  std::unique_lock lock(mutex);
  changed.wait_for(lock, stop, length, [] { return false; });
}

void run_pass(lib::App& app) {
  // Without a signed-in account there is nothing to send or fetch. Sharing and
  // the exchange of change sets arrive with the online account; until then no
  // account can be signed in and every pass is skipped.
  if (!account::account_identity(app)) return;
}

void sync_loop(std::stop_token stop, lib::App& app) {
  // Stopping must also end a wait on the wake-up.
  std::stop_callback wake_on_stop(stop, [&app] { app.sync_wake.notify(); });
  while (!stop.stop_requested()) {
    bool woken = app.sync_wake.wait_for(timer);
    if (stop.stop_requested()) return;
    if (woken) pause(stop, settle_after_wake);
    if (stop.stop_requested()) return;
    run_pass(app);
  }
}

}  // namespace

void spawn_sync_loop(lib::App& app) {
  app.sync_loop = std::jthread([&app](std::stop_token stop) { sync_loop(stop, app); });
}

}  // namespace syncing
