/*
 * Turns an account key into the text the keyring holds and back again, and derives the public
 * halves from the secret ones. Reading starts from the account file: its identity selects the
 * keyring item, whose base64 value is decoded and split at byte 32 into the X25519 secret and an
 * optional ML-KEM part. Each failure along that path ends as no key at all, so callers can't tell
 * a missing item from a damaged one.
 */
#include "keys/account_key.hpp"

#include <sodium.h>

#include <algorithm>

#include "account/sign_in.hpp"
#include "app_state/app_state.hpp"
#include "lib/text.hpp"

namespace keys {

namespace {

constexpr std::size_t kKeyWithPostQuantumSize = kX25519KeySize + ml_kem::kDecapsulationKeyBytes;

// Base64 into wiped memory: the text of a secret is as secret as its bytes.
cipher::SecretText secret_base64(std::span<const std::uint8_t> bytes) {
  // The encoded length counts the terminating NUL that libsodium writes, so the buffer must hold
  // it until it is popped.
  cipher::SecretText text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  text.pop_back();  // the terminating NUL
  return text;
}

}  // namespace

std::string x25519_public_key_base64(std::span<const std::uint8_t, kX25519KeySize> secret) {
  std::array<std::uint8_t, crypto_scalarmult_BYTES> public_key{};
  crypto_scalarmult_base(public_key.data(), secret.data());
  return cipher::base64_encode(public_key);
}

std::string public_key_base64(const AccountKey& key) { return x25519_public_key_base64(key.x25519); }

std::span<const std::uint8_t, ml_kem::kEncapsulationKeyBytes> encapsulation_key_of(
    std::span<const std::uint8_t> decapsulation_key) {
  // The caller must pass at least 2,336 bytes, since subspan doesn't check the range. The result
  // points into the caller's memory and must not outlive it.
  return decapsulation_key.subspan<ml_kem::kEncapsulationKeyOffset, ml_kem::kEncapsulationKeyBytes>();
}

std::string encapsulation_key_base64(std::span<const std::uint8_t> decapsulation_key) {
  return cipher::base64_encode(encapsulation_key_of(decapsulation_key));
}

bool is_ml_kem_private_key(std::span<const std::uint8_t> bytes) {
  // The size comes first because the fixed-size view and the slice below both assume all 2,400
  // bytes are there.
  if (bytes.size() != ml_kem::kDecapsulationKeyBytes) return false;
  const ml_kem::DecapsulationKey key(bytes.data(), ml_kem::kDecapsulationKeyBytes);
  return ml_kem::decapsulation_key_passes_check(key) &&
         ml_kem::encapsulation_key_passes_check(encapsulation_key_of(bytes));
}

lib::Result<platform::KeyringItem> account_key_entry(const app_state::AppState& app, const account::AccountConfig& config) {
  auto identity = account::account_identity(config);
  if (!identity) return lib::fail(account::kNotSignedInText);
  // The product name is part of the item's label, so changing it or its fallback makes keys stored
  // under the old label impossible to find.
  const std::string product = app.config.product_name.empty() ? "Wendrosil" : app.config.product_name;
  return platform::KeyringItem{product + " account key", *identity};
}

cipher::SecretText account_key_value(const AccountKey& key) {
  cipher::SecretBytes bytes(key.x25519.begin(), key.x25519.end());
  bytes.insert(bytes.end(), key.pq.begin(), key.pq.end());
  return secret_base64(bytes);
}

std::optional<AccountKey> account_key_from_value(std::string_view value) {
  auto bytes = cipher::base64_decode(lib::trim_white_space(value));
  if (!bytes || (bytes->size() != kX25519KeySize && bytes->size() != kKeyWithPostQuantumSize)) return std::nullopt;
  AccountKey key;
  std::copy_n(bytes->begin(), kX25519KeySize, key.x25519.begin());
  if (bytes->size() == kKeyWithPostQuantumSize) {
    // The 32-byte form skips this and leaves pq empty, which is how a pair without its
    // post-quantum part is recognised.
    key.pq.assign(bytes->begin() + kX25519KeySize, bytes->end());
    if (!is_ml_kem_private_key(key.pq)) return std::nullopt;
  }
  return key;
}

std::optional<AccountKey> load_account_key(const app_state::AppState& app, const account::AccountConfig& config) {
  auto entry = account_key_entry(app, config);
  if (!entry) return std::nullopt;
  auto stored = platform::read_keyring_item(*entry);
  // The outer value is empty when the read fails and the inner one when there is no item.
  if (!stored || !*stored) return std::nullopt;
  auto key = account_key_from_value(**stored);
  // The text is the secret itself, so it is overwritten once parsed, whether or not it gave a key.
  cipher::wipe_bytes((*stored)->data(), (*stored)->size());
  return key;
}

std::optional<AccountKey> current_account_key(app_state::AppState& app) {
  return load_account_key(app, account::load_account_config(app));
}

}  // namespace keys
