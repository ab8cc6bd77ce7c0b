/*
 * Fetches a company shared with this account as a local file, and supplies steps used when such
 * files are opened. sync_open_shared finds the list entry, opens its locked key, registers this
 * computer, downloads to a free name, then unlocks the file and sets up its sync tables; the first
 * failure ends the run. The sync key is the thread through all of it: it opens the download, and
 * the file key is derived from it. The opening steps derive the file key the same way, so a file
 * can be unlocked wherever the sync key can be had.
 */
#include "sync_client/open_shared.hpp"

#include <cstring>
#include <fstream>

#include "account/account_config.hpp"
#include "account/server.hpp"
#include "app_state/app_state.hpp"
#include "cipher/conversion.hpp"
#include "cipher/keys.hpp"
#include "company/connect.hpp"
#include "db/sql.hpp"
#include "sync_client/device.hpp"
#include "sync_client/paths.hpp"
#include "sync_client/sealed_file.hpp"
#include "sync_client/small_helpers.hpp"
#include "sync_client/snapshot.hpp"
#include "sync_client/status.hpp"
#include "sync_client/sync_key.hpp"

namespace sync_client {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

constexpr const char* kNotInYourListText = "That company isn't shared with your Wendrosil account.";
constexpr const char* kNotFinishedText =
    "This company hasn't finished being shared with you: its owner's computer has to be online first.";
constexpr const char* kNotUploadedText =
    "This company hasn't been uploaded yet: open it on its first computer while online, then try again.";
constexpr const char* kDownloadFailedText = "Couldn't download the company. Try again in a minute.";
constexpr const char* kNoSeqText = "The download didn't say which changes it covers.";
constexpr const char* kWrongKeyText = "The downloaded company didn't open with its sync key.";
constexpr const char* kMismatchText =
    "The downloaded company doesn't match what the server says it is. Try again in a minute.";



// Returns a copy of the first entry whose ref matches. The ref is compared as a JSON value, so a
// number or null there just doesn't match, and an answer without a companies array gives the same
// message as a list that lacks the company.
lib::Result<json> listed_company(app_state::AppState& app, const std::string& company_ref) {
  auto list = account::send_signed_json(app, "GET", "/api/sync/companies", nullptr);
  if (!list) return list.failure();
  if (list->is_object() && list->contains("companies") && (*list)["companies"].is_array())
    for (const json& company : (*list)["companies"])
      if (company.is_object() && company.contains("ref") && company["ref"] == json(company_ref)) return company;
  return lib::fail(kNotInYourListText);
}

struct Download {
  // The sequence number the server sent with the snapshot; prepare_download holds it against the
  // file's own last_seq.
  std::int64_t seq = 0;
};

// Downloads the newest snapshot into `sealed`, then opens it into `path`,
// both a piece at a time. The sealed file goes in any case.
lib::Result<Download> download_snapshot(app_state::AppState& app, const std::string& company_ref, const cipher::Key& key,
                                        const fs::path& sealed, const fs::path& path) {
  // Declared before the request, so the destructor covers each return below. It holds only a
  // reference: the caller's path has to last until this function ends.
  struct Removed {
    const fs::path& path;
    ~Removed() { remove_quietly(path); }
  } removed{sealed};
  auto reply = account::server_file(app, "GET", company_route(company_ref, "/snapshots/latest"), std::nullopt, sealed);
  if (!reply) return reply.failure();
  if (reply->status == 404) return lib::fail(kNotUploadedText);
  if (!account::is_success_status(reply->status)) return lib::fail(kDownloadFailedText);
  // Without this number the file's last_seq couldn't be checked, so the download is refused before
  // it is opened.
  if (!reply->sequence) return lib::fail(kNoSeqText);
  if (!open_sealed_file(key, sealed, path)) return lib::fail(kWrongKeyText);
  return Download{*reply->sequence};
}

// Step 6: a protected snapshot's file key, checked and kept.
lib::Status unlock_download(const fs::path& path, const cipher::Key& sync_key) {
  const auto header = cipher::read_company_header(path);
  if (!header.has_header()) return {};
  const cipher::Key file_key = cipher::shared_file_key(sync_key);
  // The check comes before the key is stored, so a key that fails it is never kept under this
  // key_id.
  if (!cipher::key_matches_check(file_key, header.unlock.check)) {
    remove_quietly(path);
    return lib::fail(kWrongKeyText);
  }
  // prepare_download is given only the path and no key, so the key has to be stored under its
  // key_id before that step.
  if (auto saved = cipher::save_company_key(header.unlock.key_id, file_key); !saved) return saved;
  cipher::remember_company_key(header.unlock.key_id, file_key);
  return {};
}

// Steps 7 to 10: the file goes on from the snapshot as this computer.
lib::Status prepare_download(const app_state::AppState& app, const fs::path& path, std::int64_t seq, std::int64_t device) {
  auto options = company::company_connect_options(path);
  if (!options) return options.failure();
  auto pool = db::connect_pool(*options);
  if (!pool) return pool.failure();
  lib::Status prepared;
  {
    auto lease = pool->acquire();
    if (!lease) return lease.failure();
    auto last = (*lease)->query_value("SELECT last_seq FROM sync_state WHERE id = 1");
    // The two numbers must agree. If the file stood at 480 and the server said 500, writing 500
    // below would make the next pull ask for changes after 500, and 481 to 500 would never arrive.
    // A failed query or a value that isn't an integer counts as a mismatch too.
    if (!last || !last->is_number_integer() || last->get<std::int64_t>() != seq) {
      lease->discard();
      pool->close();
      remove_quietly(path);
      return lib::fail(kMismatchText);
    }
    const json identity = account::account_identity(app) ? json(*account::account_identity(app)) : json(nullptr);
    // Replaces the device number that came with the snapshot by the one register_device returned
    // for this computer.
    auto numbered = db::execute(**lease, "UPDATE sync_device SET number = $1", json::array({device}));
    // Both sequence columns start at seq: pulling goes on after it, and the snapshot interval of
    // 500 counts from it, so a file downloaded at 1200 is next due at 1700. A failure of either
    // update is kept in prepared until the pool is closed.
    if (!numbered)
      prepared = numbered.failure();
    else if (auto state = db::execute(
                 **lease, "UPDATE sync_state SET capture = 1, applying = 0, last_seq = $1, snapshot_seq = $2, account = $3",
                 json::array({seq, seq, identity}));
             !state)
      prepared = state.failure();
  }
  pool->close();
  if (!prepared) {
    remove_quietly(path);
    return lib::fail("Couldn't set up the downloaded company: " + prepared.error());
  }
  return {};
}

}  // namespace

// Reserved characters become dashes before trimming, so "Acme/West: 1" gives "Acme-West- 1". A
// name that is absent or empty after trimming becomes "Shared company". The counter starts at 2
// because the plain name counts as the first.
fs::path shared_company_file_name(const fs::path& folder, const std::optional<std::string>& name) {
  std::string cleaned = name.value_or("");
  for (char& c : cleaned)
    if (std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos) c = '-';
  cleaned = trimmed(cleaned);
  if (cleaned.empty()) cleaned = "Shared company";
  fs::path candidate = folder / (cleaned + ".wendrosil");
  for (int counter = 2; fs::exists(candidate); ++counter)
    candidate = folder / (cleaned + " " + std::to_string(counter) + ".wendrosil");
  return candidate;
}

lib::Result<json> sync_open_shared(app_state::AppState& app, const lib::Args& args) {
  const std::string company_ref = args.text("companyRef");
  auto entry = listed_company(app, company_ref);
  if (!entry) return entry.failure();
  // Stops before register_device, so no computer is registered for a company whose key this
  // account can't get yet.
  if (!entry->contains("locked_key") || !(*entry)["locked_key"].is_string()) return lib::fail(kNotFinishedText);
  auto key = open_locked_sync_key(app, (*entry)["locked_key"].get<std::string>());
  if (!key) return key.failure();
  auto device = register_device(app, company_ref);
  if (!device) return device.failure();
  if (!app.folders.data) return lib::fail("This computer has no data folder for the company.");
  const fs::path folder = *app.folders.data / kSharedCompaniesFolder;
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return lib::fail(error.message());
  // entry isn't const, so a missing name reads as null here; null and other values that aren't
  // strings lead to the default file name.
  const std::optional<std::string> name =
      (*entry)["name"].is_string() ? std::optional((*entry)["name"].get<std::string>()) : std::nullopt;
  const fs::path path = shared_company_file_name(folder, name);
  auto download = download_snapshot(app, company_ref, *key, path.string() + ".download", path);
  if (!download) return download.failure();

  if (auto unlocked = unlock_download(path, *key); !unlocked) return unlocked.failure();
  if (auto prepared = prepare_download(app, path, download->seq, *device); !prepared) return prepared.failure();
  // Kept last, once the file has passed its checks and is set up.
  if (auto saved = save_sync_key(app, company_ref, *key); !saved) return saved.failure();
  return json(path.string());
}

// Each failure gives none. The keyring save is best effort: its result is dropped, and the key is
// still cached and returned.
std::optional<cipher::Key> shared_company_key(app_state::AppState& app, const cipher::Unlock& unlock) {
  if (!unlock.sync) return std::nullopt;
  auto sync_key = fetch_company_key(app, *unlock.sync);
  if (!sync_key) return std::nullopt;
  cipher::Key file_key = cipher::shared_file_key(*sync_key);
  if (!cipher::key_matches_check(file_key, unlock.check)) return std::nullopt;
  (void)cipher::save_company_key(unlock.key_id, file_key);
  cipher::remember_company_key(unlock.key_id, file_key);
  return file_key;
}

void encrypt_shared_copy(app_state::AppState& app, const fs::path& path) {
  // Paths are compared as written, so a file in a subfolder, or one reached by another spelling of
  // the folder, is left alone.
  if (!app.folders.data || path.parent_path() != *app.folders.data / kSharedCompaniesFolder) return;
  if (cipher::read_company_header(path).kind != cipher::HeaderRead::Kind::Plain) return;
  // Copied out of the block so that the pool is closed before encrypt_file_in_place rewrites the
  // file.
  std::optional<sync_client::SyncStateRow> state;
  {
    auto options = company::company_connect_options(path);
    if (!options) return;
    auto pool = db::connect_pool(*options);
    if (!pool) return;
    auto read = sync_client::read_sync_state(*pool);
    pool->close();
    if (!read) return;
    state = *read;
  }
  if (!state->capture || !state->company_ref) return;
  auto sync_key = fetch_company_key(app, *state->company_ref);
  if (!sync_key) return;
  const cipher::Key file_key = cipher::shared_file_key(*sync_key);
  const cipher::Unlock unlock = cipher::shared_unlock(*state->company_ref, file_key);
  // The key is stored before the file depends on it; if that fails, the file stays plain.
  // shared_company_key can be looser because its file is encrypted already.
  if (!cipher::save_company_key(unlock.key_id, file_key)) return;
  cipher::remember_company_key(unlock.key_id, file_key);
  (void)cipher::encrypt_file_in_place(path, file_key, unlock);
}

void install_shared_company_steps(app_state::AppState& app) {
  // Assigned by position, so the order must follow the fields of shared_company_steps.
  app.shared_company_steps = {shared_company_key, bring_counters_forward, encrypt_shared_copy};
}

}  // namespace sync_client
