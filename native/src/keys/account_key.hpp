#pragma once
// This computer's account key pair for the signed-in account: the secret
// halves others seal secrets to, kept in the system keyring as the item
// "{product} account key" / "{e-mail} at {server_url}", its value base64 of
// the 32-byte X25519 secret followed, when the pair has its post-quantum part,
// by the 2,400-byte ML-KEM-768 decapsulation key.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "account/account_config.hpp"
#include "cipher/keyed.hpp"
#include "keys/fingerprint.hpp"
#include "lib/result.hpp"
#include "ml_kem/ml_kem.hpp"
#include "platform/keyring.hpp"

namespace app_state {
class AppState;
}

namespace keys {

inline constexpr std::size_t kX25519KeySize = 32;

// The X25519 secret and, optionally, the ML-KEM-768 decapsulation key. Both
// are wiped when the key goes or is overwritten.
struct AccountKey {
  std::array<std::uint8_t, kX25519KeySize> x25519{};
  cipher::SecretBytes pq;  // 2,400 bytes, or empty when the pair has none

  AccountKey() = default;
  AccountKey(AccountKey&&) noexcept = default;  // the moved-from key is wiped when it goes
  AccountKey& operator=(AccountKey&&) noexcept = default;
  AccountKey(const AccountKey& other) : x25519(other.x25519), pq(other.pq) {}
  AccountKey& operator=(const AccountKey& other) {
    if (this != &other) {
      cipher::wipe_bytes(x25519.data(), x25519.size());
      x25519 = other.x25519;
      pq = other.pq;
    }
    return *this;
  }
  ~AccountKey() { cipher::wipe_bytes(x25519.data(), x25519.size()); }

  bool has_post_quantum() const { return pq.size() == ml_kem::kDecapsulationKeyBytes; }
};

// The X25519 public key of the secret, as standard base64 (44 characters).
std::string public_key_base64(const AccountKey& key);
std::string x25519_public_key_base64(std::span<const std::uint8_t, kX25519KeySize> secret);

// The encapsulation key inside a 2,400-byte decapsulation key (its bytes
// 1,152 to 2,335), and that as base64.
std::span<const std::uint8_t, ml_kem::kEncapsulationKeyBytes> encapsulation_key_of(
    std::span<const std::uint8_t> decapsulation_key);
std::string encapsulation_key_base64(std::span<const std::uint8_t> decapsulation_key);

// True for 2,400 bytes that are an ML-KEM-768 decapsulation key: its copy of
// the encapsulation key is well formed and its hash of it matches.
bool is_ml_kem_private_key(std::span<const std::uint8_t> bytes);

// The keyring item of the account the file names; "Not signed in." without
// an e-mail.
lib::Result<platform::KeyringItem> account_key_entry(const app_state::AppState& app, const account::AccountConfig& config);

// The keyring value of a key, and the key of a keyring value (white space
// around it ignored; 32 or 2,432 bytes, the ML-KEM part a valid key). A value
// that is anything else gives none: its X25519 part isn't used alone.
cipher::SecretText account_key_value(const AccountKey& key);
std::optional<AccountKey> account_key_from_value(std::string_view value);

// This computer's key for the account the file names, or none (not signed
// in, no item, a keyring that can't be read, a value that isn't a key).
std::optional<AccountKey> load_account_key(const app_state::AppState& app, const account::AccountConfig& config);

// load_account_key for the account file as it is now.
std::optional<AccountKey> current_account_key(app_state::AppState& app);

}  // namespace keys
