#include "company/encrypt.hpp"

#include <cstdio>
#include <filesystem>
#include <mutex>

#include "app_state/app_state.hpp"
#include "cipher/conversion.hpp"
#include "cipher/header.hpp"
#include "cipher/holders.hpp"
#include "cipher/keys.hpp"
#include "company/backup_view.hpp"
#include "company/backups.hpp"
#include "company/backups_compare.hpp"
#include "company/connect.hpp"
#include "company/open.hpp"
#include "company/protection_role.hpp"

namespace company {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

constexpr const char* kNotOpenForChangesText =
    "Only a company that's open for changes on this computer can be encrypted.";
constexpr const char* kProtectFirstText = "Protect this company first (Settings → Books → Protection).";
constexpr const char* kUnlockFirstText = "Unlock this company on this computer first.";
constexpr const char* kKeyMismatchText =
    "This company's key doesn't match its protection. Lock it and unlock it again, then try once more.";

lib::Status may_encrypt(const app_state::OpenCompany& record) {
  if (record.backup_path || record.in_use_by || record.read_only) return lib::fail(kNotOpenForChangesText);
  return company::may_change_protection(record);
}

// The key SecureState holds for this protection; a key unlocked for another
// key id counts as none (the company is locked here).
lib::Result<cipher::Key> unlocked_key(const app_state::AppState& app, const cipher::Unlock& protection) {
  auto held = app.secure_state.get();
  if (!held || held->key_id != protection.key_id) return lib::fail(kUnlockFirstText);
  cipher::Key key = held->key;
  if (!cipher::key_matches_check(key, protection.check)) return lib::fail(kKeyMismatchText);
  return key;
}

// A backup that stays plain is a copy of the books without the protection:
// nobody is asked, but the log says which one.
void report_left_plain(const fs::path& backup, const std::string& why) {
  std::fprintf(stderr, "The backup %s stays unencrypted: %s\n", backup.c_str(), why.c_str());
}

// Encrypts each plain backup of this company (one that compares as the same
// books, older or newer); backups of other companies and ones without any
// recorded change are left as they are.
void encrypt_plain_backups(const app_state::AppState& app, const fs::path& company_path, const db::Pool& company,
                           const cipher::Key& key, const cipher::Unlock& protection) {
  auto folder = backups_folder(app, company_path);
  if (!folder) return;
  for (const auto& file : list_backup_files(*folder)) {
    if (cipher::read_company_header(file.location).kind != cipher::HeaderRead::Kind::Plain) continue;
    auto summary = compare_backup(file.location, company);
    if (!summary) {
      report_left_plain(file.location, summary.error());
      continue;
    }
    const std::string& relation = summary->relation;
    if (relation != "same" && relation != "older" && relation != "newer") continue;
    std::lock_guard converting(backup_conversion_mutex());
    if (auto converted = cipher::encrypt_file_in_place(file.location, key, protection); !converted) {
      report_left_plain(file.location, converted.error());
      continue;
    }
    cipher::remove_plain_leftover(file.location);
  }
}

// The read-only copies made to view a backup or a file in use elsewhere, of
// any company: plain copies of books that may now be protected.
void remove_view_copies(const app_state::AppState& app) {
  if (!app.folders.cache) return;
  std::error_code ignored;
  fs::remove_all(*app.folders.cache / kBackupViewFolder, ignored);
  fs::remove_all(*app.folders.cache / kInUseViewFolder, ignored);
}

// The file is encrypted already (perhaps by a run cut off while it converted
// the backups): the backups it left plain are converted now, when this
// computer holds the key.
void encrypt_remaining_backups(const app_state::AppState& app, const app_state::OpenCompany& record) {
  auto protection = cipher::load_protection(*record.pool);
  if (!protection) return;
  auto key = unlocked_key(app, *protection);
  if (!key) return;
  encrypt_plain_backups(app, record.path, *record.pool, *key, *protection);
}

}  // namespace

lib::Result<json> encrypt_company_file(app_state::AppState& app, const lib::Args&) {
  // Nothing else may switch, close or reopen the company meanwhile.
  std::lock_guard switching(app.company_switch);
  auto record = app_state::company_snapshot(app);
  if (!record) return record.failure();
  if (auto allowed = may_encrypt(*record); !allowed) return allowed.failure();
  const fs::path path = record->path;
  // A daily backup still being made in the background would land plain after
  // the plain backups were converted: let it finish first.
  app.daily_backups.wait_all();
  if (has_header(path)) {
    encrypt_remaining_backups(app, *record);
    return company_info(*record);
  }
  auto protection = cipher::load_protection(*record->pool);
  if (!protection) return lib::fail(kProtectFirstText);
  auto key = unlocked_key(app, *protection);
  if (!key) return key.failure();

  auto folder = backups_folder(app, path);
  if (!folder) return folder.failure();
  if (auto backup = make_backup(*record->pool, path, *folder, backup_kind::before_encryption); !backup)
    return backup.failure();

  // No connection may be open on the file while it is swapped.
  app.sql.unregister(record->url);
  record->pool->close();
  cipher::remember_company_key(protection->key_id, *key);
  const lib::Status converted = cipher::encrypt_file_in_place(path, *key, *protection);
  // Reopened either way: from the encrypted file, or from the plain file the
  // failed conversion left untouched.
  auto reopened = open_company(app, path, false);
  if (!converted) return converted.failure();
  if (!reopened) return reopened.failure();

  remove_view_copies(app);
  encrypt_plain_backups(app, path, *reopened->pool, *key, *protection);
  return company_info(*reopened);
}

}  // namespace company
