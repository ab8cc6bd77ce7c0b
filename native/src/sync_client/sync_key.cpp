/*
 * Finds a company's sync key in the nearest place that has it and copies it to the nearer ones on
 * the way back. fetch_company_key drives this: a key from the keyring goes into the cache, and one
 * from the server is opened with the account key, then saved to both. Cache entries and keyring
 * items share the label from sync_key_label, so signing in to another account or server leads to
 * different entries. cache_mutex covers only the cache, not keyring or network calls, so two
 * threads missing at once can both fetch the key.
 */
#include "sync_client/sync_key.hpp"

#include <mutex>
#include <vector>

#include "account/account_config.hpp"
#include "account/server.hpp"
#include "app_state/app_state.hpp"
#include "keys/account_key.hpp"
#include "keys/seal.hpp"

namespace sync_client {

using json = nlohmann::ordered_json;

namespace {

struct CachedKey {
  std::string label;
  cipher::Key key;
};

// Never persisted and never emptied: the label keeps accounts and servers apart.
std::mutex cache_mutex;
// Callers hold cache_mutex for as long as they use the returned reference.
std::vector<CachedKey>& key_cache() {
  static std::vector<CachedKey> cache;
  return cache;
}

// Returns a copy, because a reference into the vector could dangle once the lock is released and
// another thread changes the cache.
std::optional<cipher::Key> cached_key(const std::string& label) {
  std::lock_guard lock(cache_mutex);
  for (const CachedKey& entry : key_cache())
    if (entry.label == label) return entry.key;
  return std::nullopt;
}

std::optional<cipher::Key> key_of_text(const std::string& text) {
  auto bytes = cipher::base64_decode(text);
  if (!bytes) return std::nullopt;
  return cipher::Key::from_bytes(*bytes);
}

}  // namespace

// The label is also stored in the keyring, so rewording it would leave existing items unfound.
std::optional<std::string> sync_key_label(const app_state::AppState& app, const std::string& company_ref) {
  const account::AccountConfig config = account::load_account_config(app);
  if (!config.email) return std::nullopt;
  return company_ref + " for " + *config.email + " at " + config.server_url;
}

lib::Result<platform::KeyringItem> sync_key_item(const app_state::AppState& app, const std::string& company_ref) {
  auto label = sync_key_label(app, company_ref);
  if (!label) return lib::fail(account::kSignInFirstText);
  // The product name is part of the keyring item but not of the cache label: after a rename,
  // cached keys still match while keyring lookups miss.
  const std::string product = app.config.product_name.empty() ? "Wendrosil" : app.config.product_name;
  return platform::KeyringItem{product + " sync key", *label};
}

void remember_sync_key(const app_state::AppState& app, const std::string& company_ref, const cipher::Key& key) {
  auto label = sync_key_label(app, company_ref);
  if (!label) return;
  std::lock_guard lock(cache_mutex);
  auto& cache = key_cache();
  // cached_key returns the first match, so an older entry left in place would hide the new key.
  std::erase_if(cache, [&](const CachedKey& entry) { return entry.label == *label; });
  cache.push_back({*label, key});
}

lib::Result<cipher::Key> open_locked_sync_key(app_state::AppState& app, const std::string& locked_key) {
  auto account_key = keys::current_account_key(app);
  if (!account_key) return lib::fail(kNoAccountKeyText);
  auto sealed = cipher::base64_decode(locked_key);
  if (!sealed) return lib::fail(kKeyDamagedText);
  auto opened = keys::open_sealed_key(*account_key, *sealed);
  if (!opened) return lib::fail(kNotLockedForYouText);
  return *opened;
}

lib::Status save_sync_key(const app_state::AppState& app, const std::string& company_ref, const cipher::Key& key) {
  // Runs before the keyring write, so if that write fails, later fetches in this process still
  // find the key.
  remember_sync_key(app, company_ref, key);
  auto item = sync_key_item(app, company_ref);
  if (!item) return item.failure();
  const std::string text = cipher::base64_encode(key.bytes());
  if (auto written = platform::write_keyring_item(*item, text); !written)
    return lib::fail(std::string("Couldn't save the company's sync key to the ") + platform::kKeyringName + ": " +
                     written.error());
  return {};
}

lib::Result<cipher::Key> fetch_company_key(app_state::AppState& app, const std::string& company_ref) {
  // With nobody signed in there is no label, so the cache is skipped and sync_key_item below
  // returns the sign-in failure.
  if (auto label = sync_key_label(app, company_ref))
    if (auto cached = cached_key(*label)) return *cached;
  auto item = sync_key_item(app, company_ref);
  if (!item) return item.failure();
  // A keyring value that can't be used isn't an error: the server's copy
  // replaces it below.
  if (auto stored = platform::read_keyring_item(*item); stored && *stored)
    if (auto key = key_of_text(**stored)) {
      remember_sync_key(app, company_ref, *key);
      return *key;
    }
  auto list = account::send_signed_json(app, "GET", "/api/sync/companies", nullptr);
  if (!list) return list.failure();
  // Points into list, which must outlive it.
  const json* entry = nullptr;
  if (list->contains("companies") && (*list)["companies"].is_array())
    for (const json& company : (*list)["companies"])
      if (company.is_object() && company.contains("ref") && company["ref"] == json(company_ref)) {
        entry = &company;
        break;
      }
  // An unlisted company, a missing locked_key and a null one all get the same answer.
  if (!entry || !entry->contains("locked_key") || !(*entry)["locked_key"].is_string())
    return lib::fail(kNotSharedWithYouText);
  auto key = open_locked_sync_key(app, (*entry)["locked_key"].get<std::string>());
  if (!key) return key.failure();
  if (auto saved = save_sync_key(app, company_ref, *key); !saved) return saved.failure();
  return *key;
}

}  // namespace sync_client
