/*
 * Gets this computer its number in a shared company and keeps a record, outside the company file,
 * of how far each number got. record_progress writes that record, and went_back_in_time compares a
 * file's last_seq with it to recognise an older copy. For such a copy, bring_counters_forward
 * raises the id counters and outbox numbering to the recorded marks, and
 * register_again_if_restored then also fetches and installs a new number. The progress file is
 * shared by all companies, so access to it goes through one mutex.
 */
#include "sync_client/device.hpp"

#include <fstream>
#include <mutex>

#include <nlohmann/json.hpp>

#include "account/server.hpp"
#include "app_state/app_state.hpp"
#include "db/sql.hpp"
#include "db/transaction.hpp"
#include "platform/names.hpp"
#include "sync/capture.hpp"
#include "sync_client/paths.hpp"
#include "sync_client/status.hpp"

namespace sync_client {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

// Held for a whole read, change and replace of the progress file, so two recordings can't lose
// each other's entries.
std::mutex progress_mutex;

// A file that is missing, can't be parsed or holds something other than an object counts as empty.
// Parsing is told not to throw and gives a discarded value instead, which is no object.
json read_progress(const fs::path& file) {
  std::ifstream in(file);
  if (!in) return json::object();
  json value = json::parse(in, nullptr, false);
  return value.is_object() ? value : json::object();
}

// Company "abc" with number 4 gives "abc 4". The number is part of the key, so a computer that
// registers again starts a fresh entry.
std::string progress_key(const std::string& company_ref, std::int64_t device) {
  return company_ref + " " + std::to_string(device);
}

}  // namespace

// Only asks for the number; the company file is unchanged until take_device_number stores it.
lib::Result<std::int64_t> register_device(app_state::AppState& app, const std::string& company_ref) {
  const json body = {{"device_name", platform::computer_name()}};
  auto answer = account::send_signed_json(app, "POST", company_route(company_ref, "/devices"), &body);
  if (!answer) return answer.failure();
  if (!answer->is_object() || !answer->contains("device") || !(*answer)["device"].is_number_integer())
    return lib::fail(kNoDeviceNumberText);
  return (*answer)["device"].get<std::int64_t>();
}

// The number and the emptied counters are committed together, so the file never pairs a new number
// with the old range's counters. The inner block ends the transaction and gives up the connection
// before the triggers are installed through the same pool.
lib::Status take_device_number(const db::Pool& pool, std::int64_t number) {
  {
    auto lease = pool.acquire();
    if (!lease) return lease.failure();
    auto transaction = db::Transaction::begin(**lease);
    if (!transaction) return transaction.failure();
    if (auto set = db::execute(**lease, "UPDATE sync_device SET number = $1 WHERE id = 1", json::array({number}));
        !set)
      return set.failure();
    // The counters of the old number's range mean nothing in the new one.
    if (auto emptied = (*lease)->exec("DELETE FROM sync_ids"); !emptied) return emptied.failure();
    if (auto committed = transaction->commit(); !committed) return committed.failure();
  }
  return syncing::install_capture_triggers(pool);
}

// Empty when there is no data folder; the callers then record nothing and find no entry.
fs::path progress_file(const app_state::AppState& app) {
  return app.folders.data ? *app.folders.data / "sync-progress.json" : fs::path();
}

// Recording is done as far as possible: any failure just returns, and the caller isn't told.
void record_progress(const app_state::AppState& app, const std::string& company_ref, const db::Pool& pool) {
  const fs::path file = progress_file(app);
  if (file.empty()) return;
  auto state = sync_client::read_sync_state(pool);
  if (!state) return;
  auto lease = pool.acquire();
  if (!lease) return;
  auto counters = db::select(**lease, "SELECT table_name, last_id FROM sync_ids", json::array());
  // SQLite keeps the highest number given out by an AUTOINCREMENT table here, even after its rows
  // are deleted. There is no row until the first insert, and 0 is recorded then.
  auto outbox = (*lease)->query_value("SELECT seq FROM sqlite_sequence WHERE name = 'sync_outbox'");
  if (!counters || !outbox) return;
  json ids = json::object();
  for (const json& row : *counters) ids[row["table_name"].get<std::string>()] = row["last_id"];

  std::lock_guard lock(progress_mutex);
  json progress = read_progress(file);
  // A new key creates a null entry, which is no object and so skips the comparison below.
  json& entry = progress[progress_key(company_ref, state->device)];
  // With 120 recorded, a file at 100 returns here. A file also at 120 goes on, since its id
  // counters may have grown without a new last_seq.
  if (entry.is_object() && entry.value("last_seq", json(0)).is_number_integer() &&
      entry["last_seq"].get<std::int64_t>() > state->last_seq)
    return;  // a copy behind this one never lowers the mark
  entry = {{"last_seq", state->last_seq},
           {"outbox", outbox->is_number_integer() ? *outbox : json(0)},
           {"ids", ids}};
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  // The new text goes to a temporary file that then replaces the real one. If writing fails, the
  // function returns before the rename and the former record stays.
  const fs::path temporary = file.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << progress.dump(2);
    if (!out.flush()) return;
  }
  // The block above has closed the stream by now; Windows can refuse to rename a file that is
  // still open.
  fs::rename(temporary, file, error);
}

namespace {

// Returns a copy, so the caller can use the entry after the lock is released. The key is checked
// first because reading a missing key of a const json object is undefined.
std::optional<json> progress_entry(const app_state::AppState& app, const std::string& company_ref, std::int64_t device) {
  const fs::path file = progress_file(app);
  if (file.empty()) return std::nullopt;
  std::lock_guard lock(progress_mutex);
  const json progress = read_progress(file);
  const std::string key = progress_key(company_ref, device);
  if (!progress.contains(key) || !progress[key].is_object()) return std::nullopt;
  return progress[key];
}

}  // namespace

// Only a strictly higher mark counts: 120 recorded against 100 in the file is true, 120 against
// 120 is false. Without an entry there is nothing to compare, and the answer is false.
bool went_back_in_time(const app_state::AppState& app, const std::string& company_ref, std::int64_t device,
                       std::int64_t last_seq) {
  auto entry = progress_entry(app, company_ref, device);
  if (!entry) return false;
  const json seq = entry->value("last_seq", json());
  return seq.is_number_integer() && seq.get<std::int64_t>() > last_seq;
}

// Does nothing for a file that isn't shared or hasn't gone back. Otherwise the counters and the
// outbox number move in one transaction.
lib::Status bring_counters_forward(const app_state::AppState& app, const db::Pool& pool) {
  auto state = sync_client::read_sync_state(pool);
  if (!state || !state->capture || !state->company_ref) return {};
  if (!went_back_in_time(app, *state->company_ref, state->device, state->last_seq)) return {};
  auto entry = progress_entry(app, *state->company_ref, state->device);
  auto lease = pool.acquire();
  if (!lease) return lease.failure();
  auto transaction = db::Transaction::begin(**lease);
  if (!transaction) return transaction.failure();
  // MAX means a counter only rises: 40 in the file and 55 recorded give 55, while 60 in the file
  // stays 60.
  if (entry->value("ids", json()).is_object())
    for (const auto& [table, last_id] : (*entry)["ids"].items())
      if (last_id.is_number_integer())
        if (auto moved = db::execute(**lease,
                                     "INSERT INTO sync_ids (table_name, last_id) VALUES ($1, $2) ON CONFLICT "
                                     "(table_name) DO UPDATE SET last_id = MAX(last_id, excluded.last_id)",
                                     json::array({table, last_id}));
            !moved)
          return moved.failure();
  const json outbox = entry->value("outbox", json(0));
  if (outbox.is_number_integer()) {
    // sqlite_sequence has the row once the outbox had one; make sure it does.
    if (auto moved = db::execute(**lease,
                                 "UPDATE sqlite_sequence SET seq = MAX(seq, $1) WHERE name = 'sync_outbox'",
                                 json::array({outbox}));
        !moved)
      return moved.failure();
    // SQLite counts a matched row as changed even if its value stays the same, so 0 means there
    // was no row. sqlite_sequence has no unique rule, so ON CONFLICT couldn't do this in one
    // statement.
    if ((*lease)->changes() == 0)
      if (auto added = db::execute(**lease, "INSERT INTO sqlite_sequence (name, seq) VALUES ('sync_outbox', $1)",
                                   json::array({outbox}));
          !added)
        return added.failure();
  }
  return transaction->commit();
}

// The order matters. The counters are brought forward first, because the record is found under the
// old number and the outbox numbering must be raised even if the server can't be reached.
// take_device_number then empties the id counters but leaves the outbox numbering raised.
lib::Status register_again_if_restored(app_state::AppState& app, const std::string& company_ref, const db::Pool& pool) {
  auto state = sync_client::read_sync_state(pool);
  if (!state) return state.failure();
  if (!went_back_in_time(app, company_ref, state->device, state->last_seq)) return {};
  if (auto forward = bring_counters_forward(app, pool); !forward) return forward;
  auto number = register_device(app, company_ref);
  if (!number) return number.failure();
  return take_device_number(pool, *number);
}

}  // namespace sync_client
