#include "cipher/keys.hpp"

#include <sodium.h>

#include <algorithm>
#include <mutex>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/app.hpp"

namespace cipher {

namespace {

struct CachedKey {
  std::string key_id;
  Key key;
};

std::mutex cache_mutex;
std::vector<CachedKey> key_cache;

std::mutex ask_mutex;
std::vector<std::string> ask_each_time;

std::optional<Key> cached_key(const Unlock& unlock) {
  std::lock_guard lock(cache_mutex);
  for (const auto& entry : key_cache)
    if (entry.key_id == unlock.key_id) return entry.key;
  return std::nullopt;
}

}  // namespace

void remember_company_key(const std::string& key_id, const Key& key) {
  std::lock_guard lock(cache_mutex);
  std::erase_if(key_cache, [&](const CachedKey& entry) { return entry.key_id == key_id; });
  key_cache.push_back({key_id, key});
}

void forget_company_keys() {
  std::lock_guard lock(cache_mutex);
  key_cache.clear();
}

std::optional<Key> load_company_key(const Unlock& unlock) {
  auto key = cached_key(unlock);
  if (key && key_matches_check(*key, unlock.check)) return key;
  return std::nullopt;
}

void replace_ask_each_time(std::vector<std::string> key_ids) {
  std::lock_guard lock(ask_mutex);
  ask_each_time = std::move(key_ids);
}

bool is_ask_each_time(const std::string& key_id) {
  std::lock_guard lock(ask_mutex);
  return std::find(ask_each_time.begin(), ask_each_time.end(), key_id) != ask_each_time.end();
}

std::vector<std::string> parse_ask_each_time(const std::string& text) {
  // JSON allows exactly the four white-space characters around a value.
  auto value = nlohmann::ordered_json::parse(text, nullptr, false);
  if (value.is_discarded() || !value.is_array()) return {};
  std::vector<std::string> ids;
  for (const auto& item : value) {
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
  if (!row || !*row || statement->column_is_null(0) || statement->column_is_null(1)) return std::nullopt;
  return KeyInfo{statement->column_text(0), statement->column_text(1)};
}

std::optional<Key> secure_state_key(const lib::App& app, const KeyInfo& info) {
  auto held = app.secure_state.get();
  if (!held || held->key_id != info.key_id || !key_matches_check(held->key, info.key_check)) return std::nullopt;
  return held->key;
}

void load_secure_state(lib::App& app, const db::Pool& pool) {
  std::optional<secure::CompanyKey> found;
  if (auto info = company_key_info(pool)) {
    if (auto key = load_company_key(Unlock{info->key_id, info->key_check, {}, {}}))
      found = secure::CompanyKey{info->key_id, *key};
  }
  app.secure_state.set(std::move(found));
}

}  // namespace cipher
