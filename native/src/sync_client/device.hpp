#pragma once
// This computer's number in a shared company. A number is handed out by the
// server at registration and owns its id range and its set keys; a copy of
// the company file that went back in time (a restored backup) would hand out
// those ids and keys again, so such a copy registers as a new computer before
// it sends anything.
#include <cstdint>
#include <filesystem>
#include <string>

#include "db/pool.hpp"
#include "lib/result.hpp"

namespace app_state {
class AppState;
}

namespace sync_client {

inline constexpr const char* kNoDeviceNumberText = "The server didn't give this computer a number.";

// POST "/api/sync/{ref}/devices": the new number.
lib::Result<std::int64_t> register_device(app_state::AppState& app, const std::string& company_ref);

// Gives the open file a new number: its id counters start again in the new
// range and its id guards follow the number.
lib::Status take_device_number(const db::Pool& pool, std::int64_t number);

// Where this computer keeps how far each company and number got in sync
// ("sync-progress.json" in the data folder): the last sequence number, the
// last outbox id and the id counters a pass left behind. A file whose
// last_seq is behind that went back in time.
std::filesystem::path progress_file(const app_state::AppState& app);
void record_progress(const app_state::AppState& app, const std::string& company_ref, const db::Pool& pool);
bool went_back_in_time(const app_state::AppState& app, const std::string& company_ref, std::int64_t device,
                       std::int64_t last_seq);

// For a file that went back in time: its id counters and outbox numbering
// moved past everything this computer handed out before, so changes made
// before its next pass reuse no id and no set key. Local only; run at open.
lib::Status bring_counters_forward(const app_state::AppState& app, const db::Pool& pool);

// At the start of a pass: a file that went back in time registers anew, so
// its own later sets come back as another computer's and are applied.
lib::Status register_again_if_restored(app_state::AppState& app, const std::string& company_ref, const db::Pool& pool);

}  // namespace sync_client
