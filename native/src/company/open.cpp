#include "company/open.hpp"

#include <cstdio>
#include <mutex>

#include "account/account_config.hpp"
#include "app_state/app_state.hpp"
#include "cipher/conversion.hpp"
#include "cipher/header.hpp"
#include "cipher/keys.hpp"
#include "cipher/locked.hpp"
#include "company/backups.hpp"
#include "company/connect.hpp"
#include "company/daily_backup.hpp"
#include "company/recent.hpp"
#include "company/sql_target.hpp"
#include "inuse/inuse.hpp"
#include "lib/file_names.hpp"
#include "you/user_name.hpp"

namespace company {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

constexpr const char* kSignInToOpenText = "This is a shared company: sign in to your Wendrosil account to open it.";

std::string url_of(const fs::path& database) { return "sqlite:" + database.string(); }

// The recorded account identity up to its first " at ".
std::string account_email(const std::string& identity) {
  const auto at = identity.find(" at ");
  return at == std::string::npos ? identity : identity.substr(0, at);
}

// Opening never reports these two as its own failure: the company is already
// current when they run.
void report_non_fatal(const char* what, const std::string& error) {
  std::fprintf(stderr, "%s: %s\n", what, error.c_str());
}

// Swaps the record in and the previous one out, then moves the SQL plugin's
// registration: a previous pool under another url is removed and closed; one
// under the same url is simply replaced.
void install_record(app_state::AppState& app, const app_state::OpenCompany& record) {
  std::optional<app_state::OpenCompany> previous = app.current_company.with([&](std::optional<app_state::OpenCompany>& current) {
    return std::exchange(current, record);
  });
  if (previous && previous->url != record.url) {
    app.sql.unregister(previous->url);
    if (previous->pool) previous->pool->close();
  }
  app.sql.register_target(record.url, pool_target(*record.pool));
}

app_state::OpenCompany current_copy(const app_state::AppState& app, const app_state::OpenCompany& fallback) {
  return app.current_company.get().value_or(fallback);
}

// Step 2: an encrypted file opens only when its key is on this computer.
lib::Status key_is_here(app_state::AppState& app, const fs::path& path) {
  const auto header = cipher::read_company_header(path);
  if (!header.has_header()) return {};
  if (cipher::load_company_key(header.unlock)) return {};
  // A shared company's file key comes from its company sync key.
  const auto& file_key = app.shared_company_steps.file_key;
  if (file_key && file_key(app, header.unlock)) return {};
  return lib::fail(cipher::locked_error(path, header.unlock));
}

lib::Status shared_company_check(const app_state::AppState& app, const CaptureAccount& capture) {
  if (account_may_open(app, capture.account, capture.shared)) return {};
  if (!capture.account) return lib::fail(kSignInToOpenText);
  const std::string email = account_email(*capture.account);
  return lib::fail("This company's copy belongs to the Wendrosil account " + email + ". Sign in as " + email +
                   " to open it.");
}

lib::Result<app_state::OpenCompany> open_in_use_view(app_state::AppState& app, const fs::path& path, const inuse::InUse& holder) {
  if (!app.folders.cache) return lib::fail(kNoCacheFolderText);
  auto view = open_view_copy(path, *app.folders.cache / kInUseViewFolder);
  if (!view) return view.failure();
  // Only now, with the view ready, does this process let go of its own lock.
  inuse::release_in_use(app);
  app_state::OpenCompany record;
  record.url = url_of(view->copy_path);
  record.path = path.string();
  record.name = view->name;
  record.in_use_by = json::parse(holder.to_json().dump());
  record.pool = view->pool;
  record.read_only = true;
  app_state::OpenCompany current = make_current(app, std::move(record));
  const CaptureAccount capture = read_capture_account(path);
  if (auto remembered = remember_recent(app, {path.string(), current.name, capture.account, capture.shared});
      !remembered)
    report_non_fatal("Couldn't remember the recent company", remembered.error());
  return current;
}

lib::Result<app_state::OpenCompany> open_for_changes(app_state::AppState& app, const fs::path& path, const CaptureAccount& capture) {
  const auto previous_lock = inuse::take_in_use(app, path);
  auto folder = backups_folder(app, path);
  if (!folder) {
    inuse::give_back_lock(app, previous_lock, path);
    return folder.failure();
  }
  auto opened = open_checked(path, *folder);
  if (!opened) {
    inuse::give_back_lock(app, previous_lock, path);
    return opened.failure();
  }
  inuse::drop_previous_lock(app, previous_lock, path);
  cipher::remove_plain_leftover(path);
  // A shared company's file that went back in time (a restored backup) hands
  // out no id or set key it handed out before.
  if (const auto& bring_forward = app.shared_company_steps.bring_counters_forward)
    if (auto forward = bring_forward(app, opened->pool); !forward)
      report_non_fatal("Couldn't bring the sync counters forward", forward.error());
  you::sync_user_name(app, opened->pool);

  app_state::OpenCompany record;
  record.url = url_of(path);
  record.path = path.string();
  record.name = opened->name;
  record.pool = opened->pool;
  install_record(app, record);

  const app_state::OpenCompany current = current_copy(app, record);
  if (auto remembered = remember_recent(app, {path.string(), current.name, capture.account, capture.shared});
      !remembered)
    report_non_fatal("Couldn't remember the recent company", remembered.error());
  // The backup is made after the open has answered, from a read snapshot
  // taken here, so the first open of the day is as quick as any other.
  if (daily_backup_due(*folder, *record.pool)) start_daily_backup(app, path, *folder);
  app.secure_state.set(cipher::unlocked_key_of(*record.pool));
  app.locked_at_launch.set(std::nullopt);
  return current_copy(app, record);
}

lib::Result<app_state::OpenCompany> open_unlocked(app_state::AppState& app, const fs::path& path, bool force) {
  cipher::recover_conversion(path);
  // A downloaded shared company that is still plain is encrypted before use.
  if (const auto& encrypt = app.shared_company_steps.encrypt_shared_copy) encrypt(app, path);
  if (auto key = key_is_here(app, path); !key) return key.failure();
  const CaptureAccount capture = read_capture_account(path);
  if (auto allowed = shared_company_check(app, capture); !allowed) return allowed.failure();
  if (!force) {
    auto lock = inuse::read_in_use(path);
    if (lock && inuse::held_elsewhere(*lock, inuse::device_id(app), inuse::unix_now()))
      return open_in_use_view(app, path, *lock);
  }
  return open_for_changes(app, path, capture);
}

}  // namespace

CaptureAccount read_capture_account(const fs::path& path) {
  auto options = company_connect_options(path);
  if (!options) return {};
  options->read_only = true;
  options->create_if_missing = false;
  db::PoolOptions pool_options;
  pool_options.max_connections = 1;
  auto pool = db::connect_pool(*options, pool_options);
  if (!pool) return {};
  CaptureAccount capture;
  if (auto lease = pool->acquire()) {
    if (auto statement = (*lease)->prepare("SELECT capture, account FROM sync_state WHERE id = 1")) {
      if (auto row = statement->step(); row && *row) {
        capture.shared = !statement->column_is_null(0) && statement->column_int64(0) == 1;
        if (statement->column_type(1) == SQLITE_TEXT) capture.account = statement->column_text(1);
      }
    }
  }
  pool->close();
  return capture;
}

bool account_may_open(const app_state::AppState& app, const std::optional<std::string>& account, bool shared) {
  if (!shared) return true;
  const auto identity = account::account_identity(app);
  if (!identity) return false;
  return !account || *account == *identity;
}

lib::Result<app_state::OpenCompany> open_company(app_state::AppState& app, const fs::path& path, bool force) {
  // Every road to the open company comes through here; a relative path would
  // be a file in whatever folder the program was started from, remembered so.
  if (auto full = lib::require_full_path(path); !full) return full.failure();
  std::lock_guard switching(app.company_switch);
  auto opened = open_unlocked(app, path, force);
  if (!opened) return lib::fail(with_recent_name(app, opened.error()));
  return opened;
}

app_state::OpenCompany make_current(app_state::AppState& app, app_state::OpenCompany record) {
  std::lock_guard switching(app.company_switch);
  install_record(app, record);
  app.secure_state.set(cipher::unlocked_key_of(*record.pool));
  return current_copy(app, record);
}

void close_current_company(app_state::AppState& app) {
  std::lock_guard switching(app.company_switch);
  auto previous = app.current_company.take();
  if (!previous) return;
  app.sql.unregister(previous->url);
  if (previous->pool) previous->pool->close();
}

json company_info(const app_state::OpenCompany& record) {
  json info = json::object();
  info["url"] = record.url;
  info["path"] = record.path;
  info["name"] = record.name;
  info["read_only"] = record.read_only;
  info["backup_path"] = record.backup_path ? json(*record.backup_path) : json(nullptr);
  info["in_use_by"] = record.in_use_by ? *record.in_use_by : json(nullptr);
  info["view_only"] = record.view_only;
  return info;
}

}  // namespace company
