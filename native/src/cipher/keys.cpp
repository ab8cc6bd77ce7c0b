/*
 * Finds, stores and drops company keys, looking first in a cache in memory and then in the system
 * keyring, and hands a key out from its lookups only after it passes the company's key check. The
 * cache and the ask-each-time list are process-wide, each behind its own mutex, and no function
 * holds a mutex while it calls another function here that locks. Saving consults the ask-each-time
 * list first, so a listed key id never gets a keyring item that way. Changing the list updates
 * memory, then the file, then the keyring, in that order.
 */
#include "cipher/keys.hpp"

#include <sodium.h>

#include <algorithm>
#include <mutex>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/files.hpp"
#include "platform/keyring.hpp"

namespace cipher {

namespace {

// The key wipes its own bytes when an entry is erased or the vector moves to larger memory, so
// removing an entry needs no separate wipe.
struct CachedKey {
  std::string key_id;
  Key key;
};

// Guards key_cache. It isn't recursive, so code holding it must not call cached_key,
// remember_company_key or the forget functions.
std::mutex cache_mutex;
std::vector<CachedKey> key_cache;

// Guards both the list and the path of its file.
std::mutex ask_mutex;
std::vector<std::string> ask_each_time;
std::optional<std::filesystem::path> ask_each_time_file;

// Answers a copy, so the caller can run the key check after the lock is released. The key is
// unchecked at this point.
std::optional<Key> cached_key(const std::string& key_id) {
  std::lock_guard lock(cache_mutex);
  for (const auto& entry : key_cache)
    if (entry.key_id == key_id) return entry.key;
  return std::nullopt;
}

platform::KeyringItem company_key_item(const std::string& key_id) { return {kCompanyKeyService, key_id}; }

// The key kept in the keyring for this key id when it passes the check; a
// failed read, a missing item, a damaged value or a wrong key all mean the
// key isn't on this computer.
std::optional<Key> keyring_key(const std::string& key_id, std::string_view check) {
  // The outer result tells whether the read worked, the inner one whether there is an item.
  auto read = platform::read_keyring_item(company_key_item(key_id));
  if (!read || !*read) return std::nullopt;
  // The text moves into wiping memory and the keyring's own buffer is cleared at once, before any
  // of the early returns below can leave it behind.
  SecretText value((*read)->begin(), (*read)->end());
  wipe_bytes((*read)->data(), (*read)->size());
  auto decoded = base64_decode(std::string_view(value.data(), value.size()));
  if (!decoded) return std::nullopt;
  // Valid base64 of any length but 32 bytes is refused here, before the key check runs.
  auto key = Key::from_bytes(*decoded);
  if (!key || !key_matches_check(*key, check)) return std::nullopt;
  return key;
}

std::optional<Key> known_key(const std::string& key_id, std::string_view check) {
  auto cached = cached_key(key_id);
  if (cached && key_matches_check(*cached, check)) return cached;
  return keyring_key(key_id, check);
}

}  // namespace

void remember_company_key(const std::string& key_id, const Key& key) {
  std::lock_guard lock(cache_mutex);
  // Erasing before adding keeps at most one entry per key id, so a lookup can't meet an older key
  // first.
  std::erase_if(key_cache, [&](const CachedKey& entry) { return entry.key_id == key_id; });
  key_cache.push_back({key_id, key});
}

void delete_company_key(const std::string& key_id) {
  (void)platform::delete_keyring_item(company_key_item(key_id));
}

void forget_company_key(const std::string& key_id) {
  std::lock_guard lock(cache_mutex);
  std::erase_if(key_cache, [&](const CachedKey& entry) { return entry.key_id == key_id; });
}

void forget_company_keys() {
  std::lock_guard lock(cache_mutex);
  key_cache.clear();
}

// A cached key that fails the check doesn't end the search: the keyring is still tried, and a key
// that passes there takes the cache entry's place.
std::optional<Key> load_company_key(const Unlock& unlock) {
  auto cached = cached_key(unlock.key_id);
  if (cached && key_matches_check(*cached, unlock.check)) return cached;
  // A stale cache entry stays until a key from the keyring replaces it.
  auto kept = keyring_key(unlock.key_id, unlock.check);
  if (kept) remember_company_key(unlock.key_id, *kept);
  return kept;
}

lib::Status save_company_key(const std::string& key_id, const Key& key) {
  // Skipping the write counts as success, so callers can't tell from the status that the keyring
  // was left alone.
  if (is_ask_each_time(key_id)) return {};
  std::string value = base64_encode(std::span(key.data(), key.size()));
  auto written = platform::write_keyring_item(company_key_item(key_id), value);
  // The encoded key sits in an ordinary string, so it is wiped by hand, before the result is
  // looked at, to cover the failure path too.
  wipe_bytes(value.data(), value.size());
  if (!written)
    return lib::fail(std::string("Couldn't save the key to the ") + platform::kKeyringName + ": " + written.error());
  return {};
}

void replace_ask_each_time(std::vector<std::string> key_ids) {
  std::lock_guard lock(ask_mutex);
  ask_each_time = std::move(key_ids);
}

bool is_ask_each_time(const std::string& key_id) {
  std::lock_guard lock(ask_mutex);
  return std::find(ask_each_time.begin(), ask_each_time.end(), key_id) != ask_each_time.end();
}

void set_ask_each_time_file(std::filesystem::path path) {
  std::lock_guard lock(ask_mutex);
  ask_each_time_file = std::move(path);
}

lib::Status set_ask_each_time(const std::string& key_id, bool on, const std::optional<Key>& key) {
  std::vector<std::string> ids;
  std::optional<std::filesystem::path> file;
  {
    std::lock_guard lock(ask_mutex);
    // Removing the id first keeps the list free of duplicates when it is switched on twice; the id
    // then moves to the end.
    std::erase(ask_each_time, key_id);
    if (on) ask_each_time.push_back(key_id);
    // Copies are taken so that the file and keyring work below runs without the lock, which
    // save_company_key needs again through is_ask_each_time.
    ids = ask_each_time;
    file = ask_each_time_file;
  }
  if (file) {
    std::error_code ignored;
    std::filesystem::create_directories(file->parent_path(), ignored);
    // A failed write returns before the keyring is touched, so switching on then leaves the
    // keyring item in place. A folder that couldn't be created shows up here as well.
    if (auto written = lib::write_file_atomically(*file, nlohmann::ordered_json(ids).dump()); !written) return written;
  }
  if (on) {
    delete_company_key(key_id);
    return {};
  }
  // This works only because the id has already left the list; while it is listed, save_company_key
  // would skip the write.
  if (key) return save_company_key(key_id, *key);
  return {};
}

std::vector<std::string> parse_ask_each_time(const std::string& text) {
  // JSON allows exactly the four white-space characters around a value.
  auto value = nlohmann::ordered_json::parse(text, nullptr, false);
  if (value.is_discarded() || !value.is_array()) return {};
  std::vector<std::string> ids;
  for (const auto& item : value) {
    // One wrong element drops the whole list: ["a", 1] gives no ids, not just "a".
    if (!item.is_string()) return {};
    ids.push_back(item.get<std::string>());
  }
  return ids;
}

std::optional<KeyInfo> company_key_info(const db::Pool& pool) {
  auto lease = pool.acquire();
  if (!lease) return std::nullopt;
  auto statement = (*lease)->prepare("SELECT key_id, key_check FROM company WHERE id = 1");
  if (!statement) return std::nullopt;
  auto row = statement->step();
  // A failed step, no row and a NULL in either column all end the same way, so a KeyInfo always
  // carries both values.
  if (!row || !*row || statement->column_is_null(0) || statement->column_is_null(1)) return std::nullopt;
  return KeyInfo{statement->column_text(0), statement->column_text(1)};
}

std::optional<Key> secure_state_key(const std::optional<CompanyKey>& held, const KeyInfo& info) {
  if (!held || held->key_id != info.key_id || !key_matches_check(held->key, info.key_check)) return std::nullopt;
  return held->key;
}

// The database lease ends inside company_key_info, so no connection is held during the keyring
// read.
std::optional<CompanyKey> unlocked_key_of(const db::Pool& pool) {
  std::optional<CompanyKey> found;
  if (auto info = company_key_info(pool)) {
    // A key found in the keyring here is not put into the cache.
    if (auto key = known_key(info->key_id, info->key_check)) found = CompanyKey{info->key_id, *key};
  }
  return found;
}

}  // namespace cipher
