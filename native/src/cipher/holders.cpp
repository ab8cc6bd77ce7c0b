#include "cipher/holders.hpp"

#include <argon2.h>
#include <sodium.h>

#include <array>
#include <cctype>

#include "cipher/keys.hpp"

namespace cipher {

namespace {

// A to Z without I and O, then 2 to 9: no two letters a reader could mix up.
constexpr std::string_view kCodeAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
static_assert(kCodeAlphabet.size() == 32);

constexpr std::size_t kRecoveryBytes = 20;
constexpr std::size_t kInviteBytes = 12;
constexpr std::size_t kKeyIdBytes = 12;

// Groups of four characters from the start, joined by "-".
std::string in_groups_of_four(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    if (i) out += '-';
    out += text.substr(i, 4);
  }
  return out;
}

// The candidate secret a holder of this kind is tried with.
std::string candidate_for(const KeyHolder& holder, std::string_view secret) {
  if (holder.kind == "recovery") return normalise_recovery_code(secret);
  return std::string(secret);
}

std::optional<Key> try_holder(const KeyHolder& holder, std::string_view key_check, std::string_view secret) {
  auto salt = base64_decode(holder.salt);
  auto wrapped = base64_decode(holder.wrapped);
  if (!salt || !wrapped) return std::nullopt;
  std::string candidate = candidate_for(holder, secret);
  auto derived = derive_key(candidate, *salt);
  wipe_bytes(candidate.data(), candidate.size());
  if (!derived) return std::nullopt;
  auto opened = open_with_key(*derived, *wrapped);
  if (!opened) return std::nullopt;
  auto key = Key::from_bytes(*opened);
  if (!key || !key_matches_check(*key, key_check)) return std::nullopt;
  return key;
}

}  // namespace

std::optional<Key> derive_key(std::string_view secret, std::span<const std::uint8_t> salt) {
  if (salt.size() < kMinimumSaltSize) return std::nullopt;
  Key derived;
  // Both give the same key for the same input. libsodium's is about twice as
  // fast here but takes only 16-byte salts (all this program writes); a salt
  // of another length, from a file written elsewhere, goes to libargon2. Both
  // wipe their 64 MiB of working memory before freeing it.
  if (salt.size() == crypto_pwhash_argon2id_SALTBYTES && kArgonLanes == 1) {
    if (sodium_init() < 0) return std::nullopt;
    if (crypto_pwhash_argon2id(derived.data(), derived.size(), secret.data(), secret.size(), salt.data(), kArgonPasses,
                               std::size_t{kArgonMemoryKiB} * 1024, crypto_pwhash_argon2id_ALG_ARGON2ID13) != 0)
      return std::nullopt;
    return derived;
  }
  const int result = argon2id_hash_raw(kArgonPasses, kArgonMemoryKiB, kArgonLanes, secret.data(), secret.size(),
                                       salt.data(), salt.size(), derived.data(), derived.size());
  if (result != ARGON2_OK) return std::nullopt;
  return derived;
}

WrappedKey wrap_company_key(const Key& key, std::string_view secret) {
  std::array<std::uint8_t, kSaltSize> salt{};
  random_bytes(salt);
  auto derived = derive_key(secret, salt);
  // With these fixed parameters and a 16-byte salt the derivation can only
  // fail when memory runs out; a key wrapped with nothing would be lost.
  if (!derived) stop_process("argon2");
  return {base64_encode(salt), base64_encode(seal_with_key(*derived, std::span(key.data(), key.size())))};
}

std::optional<Key> unwrap_company_key(const std::vector<KeyHolder>& holders, std::string_view key_check,
                                      std::string_view secret) {
  // Every holder is tried whatever its kind: the person types one text and
  // doesn't say whether it is the password or the recovery code.
  for (const auto& holder : holders)
    if (auto key = try_holder(holder, key_check, secret)) return key;
  return std::nullopt;
}

std::string normalise_recovery_code(std::string_view typed) {
  std::string kept;
  for (char c : typed) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80 && std::isalnum(byte)) kept += static_cast<char>(std::toupper(byte));
  }
  std::string out = in_groups_of_four(kept);
  wipe_bytes(kept.data(), kept.size());
  return out;
}

std::string new_recovery_code() {
  std::array<std::uint8_t, kRecoveryBytes> bytes{};
  random_bytes(bytes);
  std::string letters;
  // Five bits at a time, the most significant bit of the first byte first.
  std::uint32_t buffer = 0;
  int bits = 0;
  for (std::uint8_t byte : bytes) {
    buffer = (buffer << 8) | byte;
    bits += 8;
    while (bits >= 5) {
      bits -= 5;
      letters += kCodeAlphabet[(buffer >> bits) & 31];
    }
  }
  wipe_bytes(bytes.data(), bytes.size());
  std::string code = in_groups_of_four(letters);
  wipe_bytes(letters.data(), letters.size());
  return code;
}

std::string new_invite_code() {
  std::array<std::uint8_t, kInviteBytes> bytes{};
  random_bytes(bytes);
  std::string letters;
  for (std::uint8_t byte : bytes) letters += kCodeAlphabet[byte % 32];
  wipe_bytes(bytes.data(), bytes.size());
  return in_groups_of_four(letters);
}

std::string new_key_id() {
  std::array<std::uint8_t, kKeyIdBytes> bytes{};
  random_bytes(bytes);
  std::string id = base64_encode(bytes);
  std::erase_if(id, [](char c) { return c == '+' || c == '/' || c == '='; });
  return id;
}

lib::Result<std::vector<KeyHolder>> load_key_holders(const db::Pool& pool) {
  auto lease = pool.acquire();
  if (!lease) return lease.failure();
  auto statement = (*lease)->prepare("SELECT kind, label, salt, wrapped_key FROM key_holders ORDER BY id");
  if (!statement) return statement.failure();
  std::vector<KeyHolder> holders;
  for (;;) {
    auto row = statement->step();
    if (!row) return row.failure();
    if (!*row) break;
    KeyHolder holder;
    holder.kind = statement->column_text(0);
    if (!statement->column_is_null(1)) holder.label = statement->column_text(1);
    holder.salt = statement->column_text(2);
    holder.wrapped = statement->column_text(3);
    holders.push_back(std::move(holder));
  }
  return holders;
}

std::optional<Unlock> load_protection(const db::Pool& pool) {
  auto info = company_key_info(pool);
  if (!info) return std::nullopt;
  auto holders = load_key_holders(pool);
  if (!holders) return std::nullopt;
  return Unlock{info->key_id, info->key_check, std::move(*holders), std::nullopt};
}

}  // namespace cipher
