/*
 * Locks an account key pair under a password for the server to keep, and opens such a copy again.
 * Locking derives one key from the password and a random salt, seals each secret half with it and
 * puts the public halves beside them in base64. Unlocking derives the same key from the stored
 * salt and accepts a half only if it yields the public key that came with it. The two halves open
 * independently, so one may be present without the other.
 */
#include "keys/account_keys.hpp"

#include <algorithm>

#include "cipher/holders.hpp"

namespace keys {

using json = nlohmann::ordered_json;

namespace {

// A member that is missing, null or not text reads as none, so a malformed reply never throws
// here.
std::optional<std::string> text_member(const json& reply, const char* name) {
  auto found = reply.find(name);
  if (found == reply.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// The bytes a locked value opens to under the password key, or none.
std::optional<cipher::SecretBytes> open_locked(const cipher::Key& password_key,
                                               const std::optional<std::string>& locked) {
  if (!locked) return std::nullopt;
  auto sealed = cipher::base64_decode(*locked);
  if (!sealed) return std::nullopt;
  return cipher::open_with_key(password_key, *sealed);
}

std::optional<cipher::Key> unlock_x25519(const AccountKeys& keys, const cipher::Key& password_key) {
  auto opened = open_locked(password_key, keys.private_key_locked);
  // The length is checked before the fixed-size view below is made over the opened bytes.
  if (!opened || opened->size() != kX25519KeySize || !keys.public_key) return std::nullopt;
  const std::span<const std::uint8_t, kX25519KeySize> secret(opened->data(), kX25519KeySize);
  // The public key is recomputed from the opened secret, so a secret stored beside another pair's
  // public key is turned down.
  if (x25519_public_key_base64(secret) != *keys.public_key) return std::nullopt;
  return cipher::Key::from_bytes(*opened);
}

std::optional<cipher::SecretBytes> unlock_ml_kem(const AccountKeys& keys, const cipher::Key& password_key) {
  auto opened = open_locked(password_key, keys.pq_private_key_locked);
  // The key's form is checked first because the comparison after it slices the encapsulation key
  // out of those bytes.
  if (!opened || !is_ml_kem_private_key(*opened) || !keys.pq_public_key ||
      encapsulation_key_base64(*opened) != *keys.pq_public_key)
    return std::nullopt;
  return opened;
}

}  // namespace

AccountKeys read_account_keys(const json& reply) {
  if (!reply.is_object()) return {};
  // The values are matched to members by position and share one type, so a swapped pair would
  // still compile.
  return {text_member(reply, "public_key"), text_member(reply, "private_key_locked"),
          text_member(reply, "private_key_salt"), text_member(reply, "pq_public_key"),
          text_member(reply, "pq_private_key_locked")};
}

AccountKeys lock_account_keys(const AccountKey& key, std::string_view password) {
  // Each locking draws a new salt, so it must be stored with the result: without it the password
  // can't give the same key again.
  std::array<std::uint8_t, cipher::kSaltSize> salt{};
  cipher::random_bytes(salt);
  auto password_key = cipher::derive_key(password, salt);
  // With a salt of the right size made just above, a failed derivation isn't bad input, so the
  // process stops rather than return a copy that isn't locked.
  if (!password_key) cipher::stop_process("argon2");
  AccountKeys locked;
  locked.public_key = public_key_base64(key);
  locked.private_key_locked = cipher::base64_encode(cipher::seal_with_key(*password_key, key.x25519));
  locked.private_key_salt = cipher::base64_encode(salt);
  if (key.has_post_quantum()) {
    locked.pq_public_key = encapsulation_key_base64(key.pq);
    locked.pq_private_key_locked = cipher::base64_encode(cipher::seal_with_key(*password_key, key.pq));
  }
  return locked;
}

UnlockedParts unlock_account_keys(const AccountKeys& keys, std::string_view password) {
  if (!keys.private_key_salt) return {};
  auto salt = cipher::base64_decode(*keys.private_key_salt);
  if (!salt) return {};
  // A salt too short to derive from is the server's damage, not a reason to
  // stop: that copy simply doesn't open.
  auto password_key = cipher::derive_key(password, *salt);
  if (!password_key) return {};
  return {unlock_x25519(keys, *password_key), unlock_ml_kem(keys, *password_key)};
}

// The ML-KEM half is handed back only when the public key given belongs to this key's X25519
// secret, which keeps halves of different pairs from being joined. Without a public key to
// compare, the answer is none.
std::optional<cipher::SecretBytes> key_matching_public(std::optional<cipher::SecretBytes> pq,
                                                       const std::optional<std::string>& public_key,
                                                       const AccountKey& key) {
  if (public_key && public_key_base64(key) == *public_key) return pq;
  return std::nullopt;  // pq goes here, and its memory is wiped with it
}

cipher::SecretBytes make_ml_kem_key() {
  // Key generation takes two separate 32-byte seeds, cut from one random buffer at offsets 0 and
  // 32.
  cipher::SecretBytes seeds(2 * ml_kem::kSeedBytes);
  cipher::random_bytes(seeds);
  // This output is required by the call but can be dropped, because the decapsulation key contains
  // a copy of it.
  std::array<std::uint8_t, ml_kem::kEncapsulationKeyBytes> encapsulation_key{};
  cipher::SecretBytes decapsulation_key(ml_kem::kDecapsulationKeyBytes);
  ml_kem::key_pair_from_seeds(std::span<const std::uint8_t, 32>(seeds.data(), 32),
                              std::span<const std::uint8_t, 32>(seeds.data() + 32, 32), encapsulation_key,
                              std::span<std::uint8_t, ml_kem::kDecapsulationKeyBytes>(decapsulation_key));
  return decapsulation_key;
}

AccountKey make_account_key() {
  AccountKey key;
  cipher::random_bytes(key.x25519);
  key.pq = make_ml_kem_key();
  return key;
}

}  // namespace keys
