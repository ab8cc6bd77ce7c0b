/*
 * Builds the sync status of the open company and reads the parts of its file that sync depends on.
 * A finished pass hands its status to store_last_status, which keeps it in memory under a mutex.
 * sync_status answers with that status while the open company's path still matches, and otherwise
 * derives one from the file's capture flag and outbox. Reads of the file borrow a lease from the
 * pool, and several of them turn a failure into zero, none or "off" rather than an error.
 */
#include "sync_client/status.hpp"

#include <mutex>
#include <utility>

#include "app_state/app_state.hpp"
#include "company/connect.hpp"
#include "db/sql.hpp"

namespace sync_client {

using json = nlohmann::ordered_json;

namespace {

// An empty optional becomes an explicit null, so the key stays in the record instead of
// disappearing.
template <typename T>
json or_null(const std::optional<T>& value) {
  return value ? json(*value) : json(nullptr);
}

// One text or integer column of a one-row query; none when the query fails or
// answers NULL.
std::optional<json> single_value(db::Lease& lease, std::string_view sql) {
  auto value = lease->query_value(sql);
  if (!value || value->is_null()) return std::nullopt;
  return *value;
}

// NULL, text and fractional values all become 0, so callers can't tell a missing number from a
// real zero.
std::int64_t integer_or_zero(const json& value) { return value.is_number_integer() ? value.get<std::int64_t>() : 0; }

// The status of the most recent pass and the path of the company it was made
// for. One slot for the whole process: each application runs one sync loop,
// and tests that run several applications in one process key it by the
// application as well.
struct LastStatus {
  // Only compared as an identity here; nothing in these functions follows the pointer.
  const app_state::AppState* app = nullptr;
  std::string path;
  SyncStatus status;
};

std::mutex last_status_mutex;
// Hands out a reference to the shared list, so callers must hold last_status_mutex for as long as
// they use it.
std::vector<LastStatus>& last_statuses() {
  static std::vector<LastStatus> statuses;
  return statuses;
}

}  // namespace

json write_sync_status(const SyncStatus& status) {
  return json{{"shared", status.shared},           {"state", status.state},
              {"waiting", status.waiting},         {"synced_at", or_null(status.synced_at)},
              {"message", or_null(status.message)}, {"role", or_null(status.role)},
              {"waiting_since", or_null(status.waiting_since)}};
}

// One lease serves all three queries. A failed query or a missing sync_state or sync_device row
// fails the whole read, while a missing company reference only leaves company_ref empty.
lib::Result<SyncStateRow> read_sync_state(const db::Pool& pool) {
  auto lease = pool.acquire();
  if (!lease) return lease.failure();
  SyncStateRow row;
  auto state = db::select(**lease, "SELECT capture, last_seq, snapshot_seq FROM sync_state WHERE id = 1",
                          json::array());
  if (!state) return state.failure();
  if (state->empty()) return lib::fail("This company file has no sync state.");
  const json& values = (*state)[0];
  row.capture = values["capture"] == json(1);
  row.last_seq = integer_or_zero(values["last_seq"]);
  row.snapshot_seq = integer_or_zero(values["snapshot_seq"]);
  auto device = db::select(**lease, "SELECT number FROM sync_device WHERE id = 1", json::array());
  if (!device) return device.failure();
  if (device->empty()) return lib::fail("This company file doesn't say which computer this is.");
  row.device = integer_or_zero((*device)[0]["number"]);
  // The comparison in ORDER BY yields 1 for 'company_ref' and 0 for the other key, so descending
  // order puts 'company_ref' first and LIMIT 1 takes the fallback only when that row is absent.
  auto ref = db::select(**lease,
                        "SELECT value FROM settings WHERE key IN ('company_ref', 'auto_tax_company_ref') "
                        "ORDER BY key = 'company_ref' DESC LIMIT 1",
                        json::array());
  if (!ref) return ref.failure();
  if (!ref->empty() && (*ref)[0]["value"].is_string()) row.company_ref = (*ref)[0]["value"].get<std::string>();
  return row;
}

// A company that is merely read_only still passes, which is why sync_pool has to handle that case.
std::optional<app_state::OpenCompany> company_for_sync(const app_state::AppState& app) {
  auto company = app_state::company_snapshot(app);
  if (!company || !company->pool || company->backup_path || company->in_use_by) return std::nullopt;
  return *company;
}

lib::Result<SyncPool> sync_pool(const app_state::OpenCompany& company) {
  // This is the pool the rest of the application uses, so separate = false tells the caller not to
  // close it.
  if (!company.read_only) return SyncPool{*company.pool, false};
  auto options = company::company_connect_options(company.path);
  if (!options) return options.failure();
  options->pragma("foreign_keys", "ON").pragma("journal_mode", "DELETE");
  auto pool = db::connect_pool(*options);
  if (!pool) return pool.failure();
  return SyncPool{*pool, true};
}

std::int64_t count_waiting_sets(const db::Pool& pool) {
  auto lease = pool.acquire();
  if (!lease) return 0;
  // In SQL, 's' || NULL is NULL, so a row without a set falls back to its stamp; the prefix keeps
  // a set id from matching a stamp. Two rows of set 7 and two set-less rows sharing one stamp
  // count as 2.
  auto count = single_value(*lease, "SELECT COUNT(DISTINCT COALESCE('s' || set_id, stamp)) FROM sync_outbox");
  return count ? integer_or_zero(*count) : 0;
}

std::optional<std::string> oldest_waiting_stamp(const db::Pool& pool) {
  auto lease = pool.acquire();
  if (!lease) return std::nullopt;
  // MIN over an empty outbox still returns one row holding NULL, which single_value turns into
  // none.
  auto oldest = single_value(*lease, "SELECT MIN(stamp) FROM sync_outbox");
  if (!oldest || !oldest->is_string()) return std::nullopt;
  return oldest->get<std::string>();
}

SyncStatus unreachable_status(std::optional<std::int64_t> synced_at, const std::string& message,
                              const db::Pool& pool) {
  SyncStatus status;
  status.shared = true;
  // The state hangs on the wording of the message: changing how "Couldn't reach" begins would turn
  // "offline" into "error".
  status.state = message.starts_with("Couldn't reach") ? "offline" : "error";
  status.waiting = count_waiting_sets(pool);
  status.synced_at = synced_at;
  status.message = message;
  status.waiting_since = oldest_waiting_stamp(pool);
  return status;
}

std::optional<SyncStatus> last_sync_status(const app_state::AppState& app) {
  auto company = app_state::company_snapshot(app);
  if (!company) return std::nullopt;
  std::lock_guard lock(last_status_mutex);
  for (const LastStatus& last : last_statuses())
    if (last.app == &app && last.path == company->path) return last.status;
  return std::nullopt;
}

void store_last_status(const app_state::AppState& app, const std::optional<std::string>& path, const SyncStatus& status) {
  std::lock_guard lock(last_status_mutex);
  auto& statuses = last_statuses();
  // Removing this application's entry first keeps at most one per application, whichever company
  // it was for.
  std::erase_if(statuses, [&](const LastStatus& last) { return last.app == &app; });
  if (path) statuses.push_back({&app, *path, status});
}

SyncStatus status_before_any_pass(const db::Pool& pool) {
  auto lease = pool.acquire();
  if (!lease) return {};
  auto capture = single_value(*lease, "SELECT capture FROM sync_state WHERE id = 1");
  if (!capture || !capture->is_number_integer() || capture->get<std::int64_t>() != 1) return {};
  SyncStatus status{.shared = true, .state = "waiting"};
  if (auto oldest = single_value(*lease, "SELECT MIN(stamp) FROM sync_outbox"); oldest && oldest->is_string())
    status.waiting_since = oldest->get<std::string>();
  return status;
}

lib::Result<json> sync_status(app_state::AppState& app, const lib::Args&) {
  // A kept status wins before the checks below, so the file is read only when there is none for
  // this path.
  if (auto last = last_sync_status(app)) return write_sync_status(*last);
  // A company opened read-only as a backup or an in-use view takes no part in
  // sync here.
  auto company = company_for_sync(app);
  if (!company) return write_sync_status({});
  return write_sync_status(status_before_any_pass(*company->pool));
}

}  // namespace sync_client
