#pragma once
// ML-KEM-768 as FIPS 203 (August 2024) defines it: key generation,
// encapsulation and decapsulation with both input checks and implicit
// rejection. Every operation is deterministic: the caller brings the random
// seeds, so tests can replay known answers and keys come from the program's
// one random source. Work on secret values takes the same time and touches
// the same memory whatever they are; every intermediate secret is wiped.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace ml_kem {

inline constexpr std::size_t kEncapsulationKeyBytes = 1184;
inline constexpr std::size_t kDecapsulationKeyBytes = 2400;
inline constexpr std::size_t kCiphertextBytes = 1088;
inline constexpr std::size_t kSharedSecretBytes = 32;
inline constexpr std::size_t kSeedBytes = 32;
// Where the encapsulation key sits inside the decapsulation key.
inline constexpr std::size_t kEncapsulationKeyOffset = 1152;

using EncapsulationKey = std::span<const std::uint8_t, kEncapsulationKeyBytes>;
using DecapsulationKey = std::span<const std::uint8_t, kDecapsulationKeyBytes>;
using Ciphertext = std::span<const std::uint8_t, kCiphertextBytes>;
using Seed = std::span<const std::uint8_t, kSeedBytes>;
using SharedSecretOut = std::span<std::uint8_t, kSharedSecretBytes>;

// The key pair of the seeds d and z (32 random bytes each).
void key_pair_from_seeds(Seed d, Seed z, std::span<std::uint8_t, kEncapsulationKeyBytes> encapsulation_key,
                         std::span<std::uint8_t, kDecapsulationKeyBytes> decapsulation_key);

// The modulus check: every coefficient the key encodes is below q.
bool encapsulation_key_passes_check(EncapsulationKey key);

// The hash check: the key's copy of H(encapsulation key) matches.
bool decapsulation_key_passes_check(DecapsulationKey key);

// Encapsulates to the key with the message m (32 random bytes). False, with
// nothing written, when the key fails its check.
bool encapsulate(EncapsulationKey key, Seed m, std::span<std::uint8_t, kCiphertextBytes> ciphertext,
                 SharedSecretOut shared_secret);

// The shared secret of a ciphertext; a ciphertext that was not made for this
// key gives the key's pseudo-random rejection secret, never an error. False,
// with nothing written, when the key fails its check.
bool decapsulate(DecapsulationKey key, Ciphertext ciphertext, SharedSecretOut shared_secret);

}  // namespace ml_kem
