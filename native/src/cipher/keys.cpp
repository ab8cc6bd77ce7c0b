#include "cipher/keys.hpp"

#include <sodium.h>

#include <algorithm>
#include <mutex>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/app.hpp"

namespace cipher {

namespace {

// The fixed text that a key-check value seals (22 ASCII bytes).
constexpr std::string_view kKeyCheckText = "Wendrosil key check v1";
static_assert(kKeyCheckText.size() == 22);

constexpr std::size_t kNonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;

struct CachedKey {
  std::string key_id;
  Key key;
};

std::mutex cache_mutex;
std::vector<CachedKey> key_cache;

std::mutex ask_mutex;
std::vector<std::string> ask_each_time;

std::optional<std::vector<std::uint8_t>> decode_base64(const std::string& text) {
  std::vector<std::uint8_t> out(text.size());
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(length);
  return out;
}

std::optional<Key> cached_key(const Unlock& unlock) {
  std::lock_guard lock(cache_mutex);
  for (const auto& entry : key_cache)
    if (entry.key_id == unlock.key_id) return entry.key;
  return std::nullopt;
}

}  // namespace

std::string make_key_check(const Key& key) {
  std::vector<std::uint8_t> sealed(kNonceSize + kKeyCheckText.size() + kTagSize);
  randombytes_buf(sealed.data(), kNonceSize);
  unsigned long long length = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(
      sealed.data() + kNonceSize, &length, reinterpret_cast<const unsigned char*>(kKeyCheckText.data()),
      kKeyCheckText.size(), nullptr, 0, nullptr, sealed.data(), key.data());
  std::string out(sodium_base64_ENCODED_LEN(sealed.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), sealed.data(), sealed.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating zero
  return out;
}

bool key_matches_check(const Key& key, const std::string& check) {
  auto sealed = decode_base64(check);
  if (!sealed || sealed->size() < kNonceSize + kTagSize) return false;
  std::vector<std::uint8_t> plain(sealed->size() - kNonceSize - kTagSize);
  unsigned long long length = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(plain.data(), &length, nullptr, sealed->data() + kNonceSize,
                                                 sealed->size() - kNonceSize, nullptr, 0, sealed->data(),
                                                 key.data()) != 0)
    return false;
  return length == kKeyCheckText.size() && std::equal(plain.begin(), plain.end(), kKeyCheckText.begin());
}

void remember_company_key(const std::string& key_id, const Key& key) {
  std::lock_guard lock(cache_mutex);
  std::erase_if(key_cache, [&](const CachedKey& entry) { return entry.key_id == key_id; });
  key_cache.push_back({key_id, key});
}

void forget_company_keys() {
  std::lock_guard lock(cache_mutex);
  for (auto& entry : key_cache) sodium_memzero(entry.key.data(), entry.key.size());
  key_cache.clear();
}

std::optional<Key> load_company_key(const Unlock& unlock) {
  auto key = cached_key(unlock);
  if (key && key_matches_check(*key, unlock.check)) return key;
  if (key) sodium_memzero(key->data(), key->size());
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

void load_secure_state(lib::App& app, const db::Pool& pool) {
  std::optional<Key> found;
  if (auto lease = pool.acquire()) {
    if (auto statement = (*lease)->prepare("SELECT key_id, key_check FROM company WHERE id = 1")) {
      auto row = statement->step();
      if (row && *row && !statement->column_is_null(0) && !statement->column_is_null(1)) {
        Unlock unlock{statement->column_text(0), statement->column_text(1), {}, {}};
        found = load_company_key(unlock);
      }
    }
  }
  if (!found) {
    app.secure_state.set(std::nullopt);
    return;
  }
  secure::CompanyKey key;
  key.bytes = *found;
  sodium_memzero(found->data(), found->size());
  app.secure_state.set(key);
}

}  // namespace cipher
