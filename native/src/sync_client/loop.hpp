#pragma once
// The background sync loop: wakes on its 15-second timer or on a wake-up (then
// waits 2 seconds more, so a burst of saves folds into one pass) and runs one
// sync pass whenever the account file holds an e-mail.
#include <nlohmann/json.hpp>

#include "app_state/command.hpp"
#include "sync_client/status.hpp"

namespace app_state {
class AppState;
}

namespace sync_client {

// Starts the loop on a thread of its own and returns at once; the thread ends
// when the application object goes away.
void spawn_sync_loop(app_state::AppState& app);

// One pass for the open company, after any pass under way: its status is
// kept for the company and sent to the page as "sync-status".
SyncStatus sync_pass(app_state::AppState& app);

// Command sync_now: a pass at once (it doesn't look at the account file).
lib::Result<nlohmann::ordered_json> sync_now(app_state::AppState& app, const lib::Args& args);

// Command sync_soon: wakes the loop for a pass soon; answers null.
lib::Result<nlohmann::ordered_json> sync_soon(app_state::AppState& app, const lib::Args& args);

}  // namespace sync_client
