/*
 * Runs the Keccak permutation over 25 64-bit lanes and feeds bytes through it. Input is XORed into
 * the first rate_ bytes of the state; the first squeeze pads, permutes and flips squeezing_, after
 * which position_ counts output bytes instead of input bytes. The bytes past the rate are changed
 * only by the permutation. The sha3 helper takes one sponge through that whole cycle for each
 * digest.
 */
#include "ml_kem/keccak.hpp"

#include <sodium.h>

#include <bit>
#include <cassert>

namespace ml_kem {

namespace {

constexpr std::array<std::uint64_t, 24> kRoundConstants = {
    0x0000000000000001, 0x0000000000008082, 0x800000000000808A, 0x8000000080008000, 0x000000000000808B,
    0x0000000080000001, 0x8000000080008081, 0x8000000000008009, 0x000000000000008A, 0x0000000000000088,
    0x0000000080008009, 0x000000008000000A, 0x000000008000808B, 0x800000000000008B, 0x8000000000008089,
    0x8000000000008003, 0x8000000000008002, 0x8000000000000080, 0x000000000000800A, 0x800000008000000A,
    0x8000000080008081, 0x8000000000008080, 0x0000000080000001, 0x8000000080008008};

// Lane (x, y) is state[x + 5 * y]; the rotation of each lane in the rho step.
constexpr std::array<int, 25> kRotations = {0,  1,  62, 28, 27,  //
                                            36, 44, 6,  55, 20,  //
                                            3,  10, 43, 25, 39,  //
                                            41, 45, 15, 21, 8,   //
                                            18, 2,  61, 56, 14};

}  // namespace

void keccak_f1600(std::array<std::uint64_t, 25>& a) {
  for (std::uint64_t round_constant : kRoundConstants) {
    // theta
    std::array<std::uint64_t, 5> column{};
    // All five parities are taken before a lane changes; merging this with the loop below would
    // mix old and new lanes.
    for (int x = 0; x < 5; ++x) column[x] = a[x] ^ a[x + 5] ^ a[x + 10] ^ a[x + 15] ^ a[x + 20];
    for (int x = 0; x < 5; ++x) {
      const std::uint64_t d = column[(x + 4) % 5] ^ std::rotl(column[(x + 1) % 5], 1);
      for (int y = 0; y < 25; y += 5) a[x + y] ^= d;
    }
    // rho and pi: lane (x, y) moves to (y, 2x + 3y).
    std::array<std::uint64_t, 25> b{};
    // A second array is needed because the lanes trade places: a[1], rotated by 1, lands in b[10].
    for (int x = 0; x < 5; ++x)
      for (int y = 0; y < 5; ++y) b[y + 5 * ((2 * x + 3 * y) % 5)] = std::rotl(a[x + 5 * y], kRotations[x + 5 * y]);
    // chi
    for (int y = 0; y < 25; y += 5)
      for (int x = 0; x < 5; ++x) a[x + y] = b[x + y] ^ (~b[(x + 1) % 5 + y] & b[(x + 2) % 5 + y]);
    // iota
    a[0] ^= round_constant;
  }
}

Sponge::~Sponge() { sodium_memzero(state_.data(), sizeof state_); }

// Bytes of the state are the lanes' little-endian bytes, lane after lane.
void Sponge::xor_byte(std::size_t position, std::uint8_t value) {
  // Position 10 is byte 2 of lane 1, so the value is shifted left by 16.
  state_[position / 8] ^= std::uint64_t(value) << (8 * (position % 8));
}

std::uint8_t Sponge::byte_at(std::size_t position) const {
  return static_cast<std::uint8_t>(state_[position / 8] >> (8 * (position % 8)));
}

void Sponge::absorb(Bytes data) {
  assert(!squeezing_);
  for (std::uint8_t value : data) {
    xor_byte(position_++, value);
    // Permuting a full block at once keeps position_ below rate_, so the padding has a byte to go
    // to even after exactly one block.
    if (position_ == rate_) {
      keccak_f1600(state_);
      position_ = 0;
    }
  }
}

// Pads the last block (the domain bits, then 10*1) and starts squeezing at the
// front of the permuted state.
void Sponge::finish_absorbing() {
  xor_byte(position_, domain_);
  // With one byte left in the block both XORs hit the same byte: 0x06 and 0x80 merge to 0x86.
  xor_byte(rate_ - 1, 0x80);
  keccak_f1600(state_);
  position_ = 0;
  squeezing_ = true;
}

void Sponge::squeeze(std::span<std::uint8_t> out) {
  if (!squeezing_) finish_absorbing();
  for (std::uint8_t& value : out) {
    // Permutes only when another byte is wanted; a squeeze ending on a block edge leaves position_
    // at rate_ for the next call.
    if (position_ == rate_) {
      keccak_f1600(state_);
      position_ = 0;
    }
    value = byte_at(position_++);
  }
}

namespace {

template <std::size_t Size>
std::array<std::uint8_t, Size> sha3(std::initializer_list<Bytes> parts) {
  // A 32-byte digest gets a rate of 136, a 64-byte one 72.
  Sponge sponge(200 - 2 * Size, 0x06);
  for (Bytes part : parts) sponge.absorb(part);
  std::array<std::uint8_t, Size> digest{};
  sponge.squeeze(digest);
  return digest;
}

}  // namespace

std::array<std::uint8_t, 32> sha3_256(std::initializer_list<Bytes> parts) { return sha3<32>(parts); }
std::array<std::uint8_t, 64> sha3_512(std::initializer_list<Bytes> parts) { return sha3<64>(parts); }

}  // namespace ml_kem
