#include "secure/lock.hpp"

#include <filesystem>
#include <mutex>

#include "app_state/app_state.hpp"
#include "cipher/header.hpp"
#include "cipher/keys.hpp"
#include "cipher/locked.hpp"
#include "company/open.hpp"
#include "company/recent.hpp"
#include "inuse/inuse.hpp"
#include "secure/unlock.hpp"

namespace secure {

using json = nlohmann::ordered_json;

namespace {

// Closes the encrypted company and leaves its locked text where the page finds
// a company locked at launch. Called with the company-switch lock held.
void close_as_locked(app_state::AppState& app, const app_state::OpenCompany& record, const cipher::Unlock& unlock) {
  company::close_current_company(app);
  inuse::release_in_use(app);
  const std::filesystem::path path = record.path;
  app.locked_at_launch.set(company::with_recent_name(app, cipher::locked_error(path, unlock)));
}

}  // namespace

lib::Result<json> secure_lock(app_state::AppState& app, const lib::Args&) {
  // Held throughout: a company opened half-way through would otherwise be the
  // one closed, or the one whose key is left here.
  std::lock_guard switching(app.company_switch);
  auto record = app_state::company_snapshot(app);
  if (!record) return record.failure();
  if (auto info = cipher::company_key_info(*record->pool)) {
    cipher::delete_company_key(info->key_id);
    cipher::forget_company_key(info->key_id);
  }
  app.secure_state.set(std::nullopt);

  // A plain file stays open, and so does a view of a backup or of a file in
  // use elsewhere: only their protected values are locked.
  const auto header = cipher::read_company_header(record->path);
  if (!header.has_header() || record->backup_path || record->in_use_by) return json(nullptr);
  close_as_locked(app, *record, header.unlock);
  return json(nullptr);
}

lib::Result<json> secure_ask_each_time(app_state::AppState& app, const lib::Args& args) {
  auto pool = app_state::company_pool(app);
  if (!pool) return pool.failure();
  auto info = cipher::company_key_info(*pool);
  if (!info) return lib::fail(kNotProtectedText);
  const auto key = cipher::secure_state_key(app.secure_state.get(), *info);
  auto chosen = cipher::set_ask_each_time(info->key_id, args.boolean("on"), key);
  if (!chosen) return chosen.failure();
  return json(nullptr);
}

}  // namespace secure
