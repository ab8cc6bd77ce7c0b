#pragma once
// This computer's account key pair for the signed-in account.
#include <sodium.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "keys/fingerprint.hpp"

namespace lib {
class App;
}

namespace keys {

// The X25519 secret and, optionally, the ML-KEM-768 decapsulation key. Both
// secret parts are wiped when the key is released.
struct AccountKey {
  std::array<std::uint8_t, 32> x25519_secret{};
  std::vector<std::uint8_t> mlkem_decapsulation;  // 2,400 bytes, or empty

  AccountKey() = default;
  AccountKey(const AccountKey&) = delete;
  AccountKey& operator=(const AccountKey&) = delete;
  AccountKey(AccountKey&&) = default;
  AccountKey& operator=(AccountKey&&) = default;
  ~AccountKey() {
    sodium_memzero(x25519_secret.data(), x25519_secret.size());
    if (!mlkem_decapsulation.empty()) sodium_memzero(mlkem_decapsulation.data(), mlkem_decapsulation.size());
  }

  bool has_post_quantum() const { return mlkem_decapsulation.size() == 2400; }
};

// The account key of the signed-in account from the system keyring; none when
// nobody is signed in or there is no usable key. Reports no failure.
std::optional<AccountKey> current_account_key(lib::App& app);

// The X25519 public key of the secret, as standard base64 (44 characters).
std::string public_key_base64(const AccountKey& key);

}  // namespace keys
