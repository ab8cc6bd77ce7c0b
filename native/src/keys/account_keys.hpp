#pragma once
// The account key pair as the server keeps it at "/api/me/keys": the public
// halves in the clear, the secret halves sealed under a key Argon2id derives
// from the account password, so each of the user's computers can fetch and
// open them and the server can open neither.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "cipher/keyed.hpp"
#include "keys/account_key.hpp"

namespace keys {

// Every value standard base64; none when the server has no such part.
struct AccountKeys {
  std::optional<std::string> public_key;             // X25519, 32 bytes
  std::optional<std::string> private_key_locked;     // its secret sealed: 72 bytes
  std::optional<std::string> private_key_salt;       // 16 bytes
  std::optional<std::string> pq_public_key;          // ML-KEM-768 encapsulation key, 1,184 bytes
  std::optional<std::string> pq_private_key_locked;  // the decapsulation key sealed: 2,440 bytes
};

// The five values at the top level of a reply, each only when it is a
// string; a reply that isn't an object has none.
AccountKeys read_account_keys(const nlohmann::ordered_json& reply);

// The pair locked with the password under a fresh salt.
AccountKeys lock_account_keys(const AccountKey& key, std::string_view password);

// The parts of a server copy that open with the password and agree with its
// public keys; the two are decided independently.
struct UnlockedParts {
  std::optional<cipher::Key> x25519;
  std::optional<cipher::SecretBytes> pq;
};
UnlockedParts unlock_account_keys(const AccountKeys& keys, std::string_view password);

// The decapsulation key when the account key's X25519 public key is the
// public key given, else none (the key given is wiped): lets a computer adopt
// the server's ML-KEM part for its own pair.
std::optional<cipher::SecretBytes> key_matching_public(std::optional<cipher::SecretBytes> pq,
                                                       const std::optional<std::string>& public_key,
                                                       const AccountKey& key);

// A new ML-KEM-768 decapsulation key (2,400 bytes) from fresh random seeds.
cipher::SecretBytes make_ml_kem_key();

// A new pair: a random X25519 secret and a new ML-KEM key.
AccountKey make_account_key();

}  // namespace keys
