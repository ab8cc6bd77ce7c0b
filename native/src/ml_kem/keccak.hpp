#pragma once
// The Keccak-f[1600] permutation and the sponge built on it: SHA3-256,
// SHA3-512, SHAKE128 and SHAKE256. Our own because ML-KEM squeezes SHAKE a
// block at a time until it has enough, and OpenSSL 3.0 can't squeeze twice
// (a second final call answers wrong bytes without an error).
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace ml_kem {

using Bytes = std::span<const std::uint8_t>;

void keccak_f1600(std::array<std::uint64_t, 25>& state);

// A sponge of one rate and one domain byte. Absorb any number of times, then
// squeeze any number of times; the output is the same however it is cut.
// Absorbing after the first squeeze is a programming error. The state may
// hold secrets, so it is wiped when the sponge goes.
class Sponge {
 public:
  Sponge(std::size_t rate_bytes, std::uint8_t domain) : rate_(rate_bytes), domain_(domain) {}
  ~Sponge();
  Sponge(const Sponge&) = delete;
  Sponge& operator=(const Sponge&) = delete;

  void absorb(Bytes data);
  void squeeze(std::span<std::uint8_t> out);

 private:
  void xor_byte(std::size_t position, std::uint8_t value);
  std::uint8_t byte_at(std::size_t position) const;
  void finish_absorbing();

  std::array<std::uint64_t, 25> state_{};
  std::size_t rate_;
  std::uint8_t domain_;
  std::size_t position_ = 0;  // within the current block, absorbing or squeezing
  bool squeezing_ = false;
};

inline constexpr std::size_t kShake128Rate = 168;
inline constexpr std::size_t kShake256Rate = 136;

class Shake128 : public Sponge {
 public:
  Shake128() : Sponge(kShake128Rate, 0x1F) {}
};

class Shake256 : public Sponge {
 public:
  Shake256() : Sponge(kShake256Rate, 0x1F) {}
};

// The fixed-length hashes over the parts given, one after the other.
std::array<std::uint8_t, 32> sha3_256(std::initializer_list<Bytes> parts);
std::array<std::uint8_t, 64> sha3_512(std::initializer_list<Bytes> parts);

}  // namespace ml_kem
