#pragma once
// The sync status record the page shows and the "sync-status" event carries,
// the reads of a company file's sync state that every pass starts from, and
// `sync_status`, which reports without contacting the server: a company that
// isn't open for changes here, or doesn't capture its changes (it isn't
// shared), is "off"; a shared one that no pass has reported on since it was
// opened is "waiting".
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app_state/command.hpp"
#include "app_state/open_company.hpp"
#include "db/pool.hpp"

namespace sync_client {

struct SyncStatus {
  bool shared = false;
  std::string state = "off";  // "off", "up_to_date", "waiting", "offline" or "error"
  std::int64_t waiting = 0;
  std::optional<std::int64_t> synced_at;
  std::optional<std::string> message;
  std::optional<std::string> role;
  std::optional<std::string> waiting_since;  // the oldest outbox row's stamp
};

// What a company file says of its place in sync.
struct SyncStateRow {
  std::optional<std::string> company_ref;  // "company_ref", else "auto_tax_company_ref"
  std::int64_t device = 0;
  std::int64_t last_seq = 0;
  std::int64_t snapshot_seq = 0;
  bool capture = false;
};

// The record's JSON form, keys in the order the page reads them.
nlohmann::ordered_json write_sync_status(const SyncStatus& status);

lib::Result<SyncStateRow> read_sync_state(const db::Pool& pool);

// The open company when it is open for changes here (not a backup view, not
// an in-use view); none otherwise.
std::optional<app_state::OpenCompany> company_for_sync(const app_state::AppState& app);

// The open company's own pool; for a company opened read-only, a separate
// writable pool on the same file (the caller closes it).
struct SyncPool {
  db::Pool pool;
  bool separate = false;
};
lib::Result<SyncPool> sync_pool(const app_state::OpenCompany& company);

// Change sets waiting to be sent: the rows of one set count once, rows
// without a set once per stamp. 0 when the count fails.
std::int64_t count_waiting_sets(const db::Pool& pool);
// The stamp of the oldest change waiting to be sent; none when there is none.
std::optional<std::string> oldest_waiting_stamp(const db::Pool& pool);

// The record a pass that failed with `message` ends with.
SyncStatus unreachable_status(std::optional<std::int64_t> synced_at, const std::string& message,
                              const db::Pool& pool);

// The status of the last pass, when it was made for the company open now.
std::optional<SyncStatus> last_sync_status(const app_state::AppState& app);
// Keeps the status of a pass for the company at `path` (none: empties it).
void store_last_status(const app_state::AppState& app, const std::optional<std::string>& path, const SyncStatus& status);

// What a company file says of itself before any pass: "off" when its sync
// state can't be read or its capture is off, else "waiting" with the oldest
// unsent change's stamp.
SyncStatus status_before_any_pass(const db::Pool& pool);

// Command sync_status: never contacts the server.
lib::Result<nlohmann::ordered_json> sync_status(app_state::AppState& app, const lib::Args& args);

}  // namespace sync_client
