#pragma once
// One sync pass for a shared company: its key, this user's role, the pull of
// other computers' change sets and their application, the push of this
// computer's own in batches, and a snapshot when one is due. Never fails: a
// failure ends the pass with a status that says why.
#include <cstddef>
#include <optional>
#include <string>

#include "app_state/open_company.hpp"
#include "db/pool.hpp"
#include "sync_client/status.hpp"

namespace app_state {
class AppState;
}

namespace sync_client {

inline constexpr const char* kNoCompanyIdText = "This company file has no id to sync by.";
inline constexpr const char* kChangesRefusedText = "The server didn't take the changes.";
inline constexpr const char* kNoHeadText = "The server didn't say where the changes went.";
inline constexpr std::size_t kPushBatch = 200;
inline constexpr int kRounds = 5;
inline constexpr std::int64_t kSnapshotEvery = 500;

sync_client::SyncStatus sync_company(app_state::AppState& app, const app_state::OpenCompany& company, const sync_client::SyncStateRow& state,
                                 const db::Pool& pool);

// "{name} ({e-mail})", the name alone, the e-mail alone, or none.
std::optional<std::string> author_label(const std::optional<std::string>& name,
                                        const std::optional<std::string>& email);

}  // namespace sync_client
