/*
 * Runs sync passes for the open company from a background thread, on a timer or when woken, and on
 * request from sync_now. Both ways lead to sync_pass, which holds a lock so that passes run one at
 * a time, then stores the status and emits it.
 */
#include "sync_client/loop.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

#include "account/account_config.hpp"
#include "app_state/app_state.hpp"
#include "sync_client/pass.hpp"

namespace sync_client {

namespace {

constexpr auto timer = std::chrono::seconds(15);
constexpr auto settle_after_wake = std::chrono::seconds(2);

// Sleeps, but returns early when the loop is asked to stop.
void pause(std::stop_token stop, std::chrono::seconds length) {
  // Nothing else knows this mutex or condition, so only the stop request or the elapsed time ends
  // the wait.
  std::mutex mutex;
  std::condition_variable_any changed;
  std::unique_lock lock(mutex);
  changed.wait_for(lock, stop, length, [] { return false; });
}

std::optional<std::string> current_company_path(const app_state::AppState& app) {
  auto company = app_state::company_snapshot(app);
  if (!company) return std::nullopt;
  return company->path;
}

// An empty status means there was nothing to sync: no company, no readable state, or capture
// turned off.
SyncStatus pass_for_open_company(app_state::AppState& app) {
  auto company = company_for_sync(app);
  if (!company) return {};
  auto state = read_sync_state(*company->pool);
  if (!state || !state->capture) return {};
  auto pool = sync_pool(*company);
  if (!pool) return SyncStatus{.shared = true, .state = "error", .message = pool.error()};
  SyncStatus status = sync_company(app, *company, *state, pool->pool);
  // A pool made for this pass is closed here; otherwise it is the company's own, which is still in
  // use.
  if (pool->separate) pool->pool.close();
  return status;
}

void sync_loop(std::stop_token stop, app_state::AppState& app) {
  // Stopping must also end a wait on the wake-up.
  std::stop_callback wake_on_stop(stop, [&app] { app.sync_wake.notify(); });
  while (!stop.stop_requested()) {
    bool woken = app.sync_wake.wait_for(timer);
    // A stop request also arrives as a wake-up, so it is checked before the pause.
    if (stop.stop_requested()) return;
    if (woken) pause(stop, settle_after_wake);
    if (stop.stop_requested()) return;
    // Without an e-mail in the account file nobody is signed in: no pass, no
    // stored status, no event.
    if (!account::load_account_config(app).email) continue;
    sync_pass(app);
  }
}

}  // namespace

SyncStatus sync_pass(app_state::AppState& app) {
  std::lock_guard pass(app.sync_pass);
  // The path is taken before the pass, so the status is stored for the company open at its start.
  const auto path = current_company_path(app);
  SyncStatus status = pass_for_open_company(app);
  store_last_status(app, path, status);
  app.events.emit("sync-status", write_sync_status(status));
  return status;
}

// Runs in the caller's thread and waits for any pass already under way.
lib::Result<nlohmann::ordered_json> sync_now(app_state::AppState& app, const lib::Args&) {
  return write_sync_status(sync_pass(app));
}

// The thread keeps a reference to app, so app must outlive it.
void spawn_sync_loop(app_state::AppState& app) {
  app.sync_loop = std::jthread([&app](std::stop_token stop) { sync_loop(stop, app); });
}

// Returns at once; the outcome arrives later as a "sync-status" event.
lib::Result<nlohmann::ordered_json> sync_soon(app_state::AppState& app, const lib::Args&) {
  app.sync_wake.notify();
  return nlohmann::ordered_json(nullptr);
}

}  // namespace sync_client
