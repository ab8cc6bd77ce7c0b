#pragma once
// Sealing a 32-byte secret (a shared company's sync key) to a person's account
// public keys, so that only the holder of the account's secret keys can open
// it and the server that carries it sees sealed bytes only.
//
// Two forms. For a recipient with an ML-KEM-768 key, the hybrid seal: "WDR",
// the version byte 2, an ephemeral X25519 public key (32), the ML-KEM-768
// ciphertext (1,088), and the secret sealed with seal_with_key under a key
// HKDF-SHA256 makes from both shared secrets and every public value of the
// exchange; it stays shut as long as either X25519 or ML-KEM holds. For a
// recipient with an X25519 key only, libsodium's anonymous sealed box
// (crypto_box_seal's layout: ephemeral public key, tag, ciphertext).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/keyed.hpp"
#include "keys/account_key.hpp"
#include "lib/result.hpp"

namespace keys {

inline constexpr const char* kNotAPublicKeyText = "That isn't a public key.";
inline constexpr const char* kNotAPostQuantumKeyText = "That isn't a post-quantum public key.";
inline constexpr const char* kCouldNotSealText = "Couldn't lock it for that person.";

// The layouts of the two sealed forms (offsets in bytes).
struct HybridSeal {
  static constexpr std::size_t kMarker = 0;  // "WDR" and the version byte 2
  static constexpr std::size_t kEphemeralPublic = 4;
  static constexpr std::size_t kCiphertext = kEphemeralPublic + kX25519KeySize;
  static constexpr std::size_t kSealedSecret = kCiphertext + ml_kem::kCiphertextBytes;  // nonce, ciphertext, tag
  static constexpr std::size_t kSizeFor32Bytes = kSealedSecret + cipher::kSealOverhead + 32;  // 1,196
  static constexpr std::size_t kSmallest = kSealedSecret + cipher::kSealOverhead;  // an empty secret's: 1,164
};
struct SealedBox {
  static constexpr std::size_t kEphemeralPublic = 0;
  static constexpr std::size_t kTag = kX25519KeySize;
  static constexpr std::size_t kCiphertext = kTag + 16;
  static constexpr std::size_t kSizeFor32Bytes = kCiphertext + 32;  // 80
};
static_assert(HybridSeal::kSizeFor32Bytes == 1196 && HybridSeal::kSmallest == 1164 && SealedBox::kSizeFor32Bytes == 80);

using PublicKeyBytes = std::span<const std::uint8_t, kX25519KeySize>;

// The secret sealed to the recipient's X25519 public key (base64) and, when
// given, ML-KEM-768 encapsulation key (base64): a hybrid seal with the
// latter, a sealed box without. A malformed key is refused before anything
// is made; a post-quantum key of the wrong length never falls back to the
// sealed box.
lib::Result<std::vector<std::uint8_t>> seal_key(std::string_view public_key,
                                                const std::optional<std::string>& post_quantum_key,
                                                const cipher::Key& secret);

// The secret sealed to this computer's own account key (a hybrid seal when
// the key has its ML-KEM part).
lib::Result<std::vector<std::uint8_t>> seal_for_self(const AccountKey& key, const cipher::Key& secret);

// The 32-byte secret of a sealed value, opened with this computer's account
// key: as a hybrid seal when it looks like one and the key has its ML-KEM
// part, else (also when that fails) as a sealed box. None when neither opens
// it to exactly 32 bytes.
std::optional<cipher::Key> open_sealed_key(const AccountKey& key, std::span<const std::uint8_t> sealed);

// The hybrid seal's key: HKDF-SHA256 without salt over the ML-KEM shared
// secret and the X25519 shared secret, with the seal label, both X25519 public
// keys, the ciphertext and the encapsulation key as info (2,381 bytes).
cipher::Key hybrid_seal_key(const cipher::Key& x25519_shared, const cipher::Key& ml_kem_shared,
                            PublicKeyBytes ephemeral_public, PublicKeyBytes recipient_public,
                            ml_kem::Ciphertext ciphertext, ml_kem::EncapsulationKey encapsulation_key);

// X25519 of a private key and a peer's public key; none when the library
// refuses or the result is all zeros (a low-order peer key).
std::optional<cipher::Key> x25519_agree(std::span<const std::uint8_t, kX25519KeySize> private_key,
                                        PublicKeyBytes peer_public);

}  // namespace keys
