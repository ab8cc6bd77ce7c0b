/*
 * Looks up the account's role in a company with a signed request and acts on the answer in three
 * ways: refreshing sealed key copies, noting the role on the open company's record, and swapping
 * its connection pool. The cached answers are shared state behind role_mutex, which is let go
 * while the server is asked. upkeep_key_locks needs the company's list entry, which
 * role_of_company can give after a fresh fetch but not on a cache hit. The two functions that
 * change the open company take the record their caller worked from and compare paths first,
 * because another company may have been opened since.
 */
#include "sync_client/roles.hpp"

#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <utility>

#include "account/account_config.hpp"
#include "account/server.hpp"
#include "app_state/app_state.hpp"
#include "company/connect.hpp"
#include "company/sql_target.hpp"
#include "db/sql.hpp"
#include "keys/account_key.hpp"
#include "keys/seal.hpp"
#include "sync_client/paths.hpp"
#include "sync_client/small_helpers.hpp"

namespace sync_client {

using json = nlohmann::ordered_json;

namespace {

// An answer serves while its age is below this: stored at 1000, it is used at 1059 and asked for
// again at 1060.
constexpr std::int64_t kRoleLifetimeSeconds = 60;

// An empty role is stored too, so a company that was missing from the list, or had no text role,
// isn't asked about again until the entry ages out.
struct CachedRole {
  std::int64_t stored_at = 0;
  std::optional<std::string> role;
};

// Keyed by (account identity, company reference).
std::mutex role_mutex;
// Hands out the bare map without locking, so the caller must hold role_mutex for as long as it
// uses the reference or an iterator from it.
std::map<std::pair<std::string, std::string>, CachedRole>& role_cache() {
  static std::map<std::pair<std::string, std::string>, CachedRole> cache;
  return cache;
}


void print_lock_failure(const std::string& text) {
  std::fprintf(stderr, "Wendrosil post-quantum locks: %s\n", text.c_str());
}

bool carries_hybrid_mark(const cipher::SecretBytes& bytes) {
  return bytes.size() >= keys::HybridSeal::kSmallest && bytes[0] == 'W' && bytes[1] == 'D' && bytes[2] == 'R' &&
         bytes[3] == 2;
}

lib::Status put_upgraded_lock(app_state::AppState& app, const std::string& path, const std::vector<std::uint8_t>& sealed) {
  const json body = {{"locked_key", cipher::base64_encode(sealed)}, {"upgrade", true}};
  auto sent = account::send_signed_json(app, "PUT", path, &body);
  if (!sent) return sent.failure();
  return {};
}

// Step one of the upkeep: this account's own copy. False when the upkeep
// should end here.
bool upgrade_own_lock(app_state::AppState& app, const keys::AccountKey& account_key, const json& entry,
                      const cipher::Key& sync_key, const std::string& company_ref) {
  if (!account_key.has_post_quantum()) return true;
  // An entry without a text key falls through to a new seal. One that already carries the mark, or
  // whose text doesn't decode, is left alone and the upkeep goes on to the members.
  if (entry.contains("locked_key") && entry["locked_key"].is_string()) {
    auto decoded = cipher::base64_decode(entry["locked_key"].get<std::string>());
    if (!decoded || carries_hybrid_mark(*decoded)) return true;
  }
  auto sealed = keys::seal_for_self(account_key, sync_key);
  if (!sealed) return print_lock_failure(sealed.error()), false;
  if (auto put = put_upgraded_lock(app, company_route(company_ref, "/my-key"), *sealed); !put)
    return print_lock_failure(put.error()), false;
  return true;
}

// None has two meanings, told apart by error: text in it means the lookup failed, while an
// untouched error means no row or no text key. The caller must therefore pass error in empty.
std::optional<std::string> recorded_member_key(const db::Pool& pool, std::int64_t user_id, std::string& error) {
  auto lease = pool.acquire();
  if (!lease) return error = lease.error(), std::nullopt;
  auto rows = db::select(**lease, "SELECT public_key FROM sync_member_keys WHERE user_id = $1", json::array({user_id}));
  if (!rows) return error = rows.error(), std::nullopt;
  if (rows->empty() || !(*rows)[0]["public_key"].is_string()) return std::nullopt;
  return (*rows)[0]["public_key"].get<std::string>();
}

void upgrade_member_locks(app_state::AppState& app, const cipher::Key& sync_key, const std::string& company_ref) {
  auto company = app.current_company.get();
  if (!company || !company->pool) return;
  auto needed = account::send_signed_json(app, "GET", company_route(company_ref, "/keys-needed"), nullptr);
  if (!needed) return print_lock_failure(needed.error());
  if (!needed->contains("upgrades") || !(*needed)["upgrades"].is_array()) return;
  // A malformed entry is skipped, but a failed lookup, seal or upload ends the whole loop; members
  // upgraded before it stay upgraded.
  for (const json& member : (*needed)["upgrades"]) {
    if (!member.is_object() || !member.contains("user_id") || !member["user_id"].is_number_integer() ||
        !member.contains("public_key") || !member["public_key"].is_string() || !member.contains("pq_public_key") ||
        !member["pq_public_key"].is_string())
      continue;
    const auto user_id = member["user_id"].get<std::int64_t>();
    const auto public_key = member["public_key"].get<std::string>();
    std::string error;
    auto recorded = recorded_member_key(*company->pool, user_id, error);
    if (!error.empty()) return print_lock_failure(error);
    // Only a key someone here checked when handing the company key over.
    if (!recorded || recorded->empty() || *recorded != public_key) continue;
    auto sealed = keys::seal_key(public_key, member["pq_public_key"].get<std::string>(), sync_key);
    if (!sealed) return print_lock_failure(sealed.error());
    if (auto put = put_upgraded_lock(app, company_route(company_ref, "/people/" + std::to_string(user_id) + "/key"),
                                     *sealed);
        !put)
      return print_lock_failure(put.error());
  }
}

}  // namespace

// The network request runs between two separate holds of the lock, so other threads aren't blocked
// by it; two of them may ask at once, and the later store stands. A failed request returns before
// the store, so failures aren't cached.
lib::Result<RoleLookup> role_of_company(app_state::AppState& app, const std::string& company_ref) {
  const auto identity = account::account_identity(app).value_or("");
  const auto key = std::make_pair(identity, company_ref);
  {
    std::lock_guard lock(role_mutex);
    auto found = role_cache().find(key);
    if (found != role_cache().end() && now_seconds() - found->second.stored_at < kRoleLifetimeSeconds)
      return RoleLookup{found->second.role, std::nullopt};
  }
  auto list = account::send_signed_json(app, "GET", "/api/sync/companies", nullptr);
  if (!list) return list.failure();
  RoleLookup lookup;
  if (list->contains("companies") && (*list)["companies"].is_array())
    for (const json& company : (*list)["companies"])
      if (company.is_object() && company.contains("ref") && company["ref"] == json(company_ref)) {
        if (company.contains("role") && company["role"].is_string()) lookup.role = company["role"].get<std::string>();
        lookup.entry = company;
        break;
      }
  std::lock_guard lock(role_mutex);
  role_cache()[key] = CachedRole{now_seconds(), lookup.role};
  return lookup;
}

void clear_role_cache() {
  std::lock_guard lock(role_mutex);
  role_cache().clear();
}

void upkeep_key_locks(app_state::AppState& app, const json& entry, const std::optional<std::string>& role,
                      const cipher::Key& sync_key, const std::string& company_ref) {
  auto account_key = keys::current_account_key(app);
  if (!account_key) return;
  if (!upgrade_own_lock(app, *account_key, entry, sync_key, company_ref)) return;
  if (role == "owner" || role == "admin") upgrade_member_locks(app, sync_key, company_ref);
}

void remember_role(app_state::AppState& app, const std::optional<std::string>& role, const app_state::OpenCompany& company) {
  app.current_company.with([&](std::optional<app_state::OpenCompany>& current) {
    // A record with a backup_path keeps its role untouched even when the path is the same.
    if (current && current->path == company.path && !current->backup_path) current->role = role;
  });
}

bool follow_view_only(app_state::AppState& app, const std::optional<std::string>& role, const app_state::OpenCompany& company) {
  const bool view_only = role == "view_only";
  // The caller's record answers the common case without taking the switch lock. The same test is
  // repeated below against the current record, which may have changed while this thread waited.
  if (view_only == company.view_only) return false;
  std::lock_guard switching(app.company_switch);
  // Set only once the new pool has been opened, so it serves both as the old pool to close and as
  // the sign that the switch happened.
  std::optional<db::Pool> retired;
  app.current_company.with([&](std::optional<app_state::OpenCompany>& current) {
    if (!current || current->backup_path || current->in_use_by || current->path != company.path) return;
    if (current->view_only == view_only) return;
    auto options = company::company_connect_options(current->path);
    if (!options) return;
    options->pragma("foreign_keys", "ON").pragma("journal_mode", "DELETE");
    auto pool = db::connect_pool(company::with_query_only(company::with_book_cache(std::move(*options)),
                                                          view_only ? "ON" : "OFF"));
    // A new connection opens only on first use: make sure this one opens
    // before the old pool is given up.
    if (pool) {
      auto lease = pool->acquire();
      if (!lease) pool = lease.failure();
    }
    if (!pool) {
      std::fprintf(stderr, "Couldn't reopen %s: %s\n", current->path.c_str(), pool.error().c_str());
      return;
    }
    retired = current->pool;
    current->pool = *pool;
    current->read_only = view_only;
    current->view_only = view_only;
    app.sql.register_target(current->url, company::pool_target(*pool));
  });
  if (!retired) return false;
  retired->close();
  return true;
}

}  // namespace sync_client
