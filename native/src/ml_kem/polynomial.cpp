/*
 * Arithmetic on polynomials of 256 coefficients modulo q, with their packing to bytes and their
 * sampling. Every product passes through multiply_mod_q and every sum or difference through
 * reduce_once, and each step relies on its inputs being already below q. A product of polynomials
 * runs ntt on both factors, multiply_ntts on the results and inverse_ntt on the outcome.
 * sample_ntt gives values meant for multiply_ntts directly, without an ntt first.
 */
#include "ml_kem/polynomial.hpp"

#include <cassert>

namespace ml_kem {

namespace {

constexpr std::uint32_t power_mod_q(std::uint32_t base, std::uint32_t exponent) {
  std::uint32_t result = 1;
  for (std::uint32_t i = 0; i < exponent; ++i) result = result * base % kQ;
  return result;
}

constexpr std::uint32_t bit_reverse_7(std::uint32_t i) {
  std::uint32_t reversed = 0;
  // Bit 0 moves to bit 6 and so on, so 1 becomes 64 and 3 becomes 96.
  for (int bit = 0; bit < 7; ++bit) reversed |= ((i >> bit) & 1) << (6 - bit);
  return reversed;
}

// zeta^BitRev7(i) for the NTT's layers, and zeta^(2 BitRev7(i) + 1) for the
// products of its degree-one factors, with zeta = 17.
constexpr std::array<std::uint16_t, 128> kZetas = [] {
  std::array<std::uint16_t, 128> table{};
  // Entry 0 is 1 and is used by neither transform; entry 1 is 17^64 mod q = 1729.
  for (std::uint32_t i = 0; i < 128; ++i) table[i] = static_cast<std::uint16_t>(power_mod_q(17, bit_reverse_7(i)));
  return table;
}();
constexpr std::array<std::uint16_t, 128> kGammas = [] {
  std::array<std::uint16_t, 128> table{};
  // The entries start 17, 3312: 17^129 is -17 modulo q, because 17^128 is -1.
  for (std::uint32_t i = 0; i < 128; ++i)
    table[i] = static_cast<std::uint16_t>(power_mod_q(17, 2 * bit_reverse_7(i) + 1));
  return table;
}();
// Undoes the doubling of the seven inverse layers, 2^7 = 128.
constexpr std::uint32_t kInverseOf128 = 3303;
static_assert(kInverseOf128 * 128 % kQ == 1);

// x - q when x >= q, for x below 2q.
std::uint16_t reduce_once(std::uint32_t x) {
  std::int32_t t = static_cast<std::int32_t>(x) - static_cast<std::int32_t>(kQ);
  // The shift spreads the sign bit into a mask, all ones when t is negative, so q is added back
  // without a branch: 5 gives -3324 and returns to 5, while 3330 gives 1 and stays.
  t += (t >> 31) & static_cast<std::int32_t>(kQ);
  return static_cast<std::uint16_t>(t);
}

// Barrett reduction of x below 2^24: the estimated quotient is exact or one
// short, and reduce_once takes the rest.
constexpr std::uint64_t kBarrettFactor = (std::uint64_t(1) << 36) / kQ;
std::uint16_t reduce(std::uint32_t x) {
  // The product needs the factor's 64 bits. For x = 3329 the estimate is 0, one short, and
  // reduce_once turns the remaining 3329 into 0.
  const std::uint32_t quotient = static_cast<std::uint32_t>((x * kBarrettFactor) >> 36);
  return reduce_once(x - quotient * kQ);
}

std::uint16_t add_mod_q(std::uint32_t a, std::uint32_t b) { return reduce_once(a + b); }
// Adding q first keeps the unsigned value from wrapping; equal operands give q, which reduces to
// 0.
std::uint16_t subtract_mod_q(std::uint32_t a, std::uint32_t b) { return reduce_once(a + kQ - b); }

// floor(t / q) for t below 2^23 as a multiplication: (t * ceil(2^40 / q)) >> 40
// errs by less than t / 2^40 < 1 / q, too little to cross an integer.
constexpr std::uint64_t kDivideFactor = ((std::uint64_t(1) << 40) + kQ - 1) / kQ;
std::uint32_t divide_by_q(std::uint32_t t) { return static_cast<std::uint32_t>((t * kDivideFactor) >> 40); }

}  // namespace

// Both operands must be below q: the largest product, 3328 * 3328 = 11075584, is then under the
// 2^24 that reduce accepts.
std::uint16_t multiply_mod_q(std::uint32_t a, std::uint32_t b) { return reduce(a * b); }

void ntt(Poly& f) {
  int k = 1;
  // Stops at length 2, leaving 128 factors of degree one. The blocks number 1 + 2 + ... + 64 =
  // 127, so k runs from 1 to 127.
  for (int length = 128; length >= 2; length /= 2)
    for (int start = 0; start < 256; start += 2 * length) {
      const std::uint32_t zeta = kZetas[k++];
      for (int j = start; j < start + length; ++j) {
        const std::uint16_t t = multiply_mod_q(zeta, f[j + length]);
        // The upper half is written first, since both results need the old f[j].
        f[j + length] = subtract_mod_q(f[j], t);
        f[j] = add_mod_q(f[j], t);
      }
    }
}

void inverse_ntt(Poly& f) {
  int k = 127;
  for (int length = 2; length <= 128; length *= 2)
    for (int start = 0; start < 256; start += 2 * length) {
      // Takes the forward zetas in reverse order. They serve as inverses because the subtraction
      // below is also turned round, which supplies the sign that 17^128 = -1 calls for.
      const std::uint32_t zeta = kZetas[k--];
      for (int j = start; j < start + length; ++j) {
        const std::uint16_t t = f[j];
        f[j] = add_mod_q(t, f[j + length]);
        f[j + length] = multiply_mod_q(zeta, subtract_mod_q(f[j + length], t));
      }
    }
  for (auto& coefficient : f) coefficient = multiply_mod_q(coefficient, kInverseOf128);
}

Poly multiply_ntts(const Poly& f, const Poly& g) {
  Poly h{};
  for (int i = 0; i < 128; ++i) {
    const std::uint32_t a0 = f[2 * i], a1 = f[2 * i + 1], b0 = g[2 * i], b1 = g[2 * i + 1];
    // Each pair is a0 + a1 X, multiplied modulo X^2 - gamma, so the a1 b1 term folds into the
    // constant one.
    h[2 * i] = add_mod_q(multiply_mod_q(a0, b0), multiply_mod_q(multiply_mod_q(a1, b1), kGammas[i]));
    h[2 * i + 1] = add_mod_q(multiply_mod_q(a0, b1), multiply_mod_q(a1, b0));
  }
  return h;
}

void add_to(Poly& sum, const Poly& f) {
  for (int i = 0; i < 256; ++i) sum[i] = add_mod_q(sum[i], f[i]);
}

void subtract_from(Poly& difference, const Poly& f) {
  for (int i = 0; i < 256; ++i) difference[i] = subtract_mod_q(difference[i], f[i]);
}

// round(2^d x / q) mod 2^d; q is odd, so the half never ties.
std::uint16_t compress_value(std::uint16_t x, int d) {
  // Adding half of q makes the floor a rounding. For d = 1, 832 gives 3328 / 3329 = 0 and 833
  // gives 1; 2497 gives 2, which the mask wraps to 0. With d at most 11, t stays under 2^23.
  const std::uint32_t t = (std::uint32_t(x) << d) + kQ / 2;
  return static_cast<std::uint16_t>(divide_by_q(t) & ((1u << d) - 1));
}

void compress(Poly& f, int d) {
  for (auto& coefficient : f) coefficient = compress_value(coefficient, d);
}

// round(q y / 2^d)
void decompress(Poly& f, int d) {
  for (auto& coefficient : f)
    coefficient = static_cast<std::uint16_t>((std::uint32_t(coefficient) * kQ + (1u << (d - 1))) >> d);
}

void byte_encode(const Poly& f, int d, std::span<std::uint8_t> out) {
  assert(out.size() == 32u * d);
  std::uint32_t buffer = 0;
  int bits = 0;
  std::size_t written = 0;
  for (std::uint16_t coefficient : f) {
    // At most 7 bits wait here, so 32 bits are ample. A coefficient of 2^d or more would spill
    // into its neighbour's bits.
    buffer |= std::uint32_t(coefficient) << bits;
    bits += d;
    while (bits >= 8) {
      out[written++] = static_cast<std::uint8_t>(buffer);
      buffer >>= 8;
      bits -= 8;
    }
  }
}

Poly byte_decode(Bytes in, int d) {
  assert(in.size() == 32u * d);
  Poly f{};
  std::uint32_t buffer = 0;
  int bits = 0;
  std::size_t read = 0;
  for (auto& coefficient : f) {
    // Bits left over from one byte start the next coefficient: for d = 12, three bytes hold two
    // coefficients.
    while (bits < d) {
      buffer |= std::uint32_t(in[read++]) << bits;
      bits += 8;
    }
    coefficient = static_cast<std::uint16_t>(buffer & ((1u << d) - 1));
    buffer >>= d;
    bits -= d;
  }
  return f;
}

Poly byte_decode_12(Bytes in) {
  Poly f = byte_decode(in, 12);
  // Twelve bits reach 4095, below 2q, so one subtraction is enough: 4095 becomes 766.
  for (auto& coefficient : f) coefficient = reduce_once(coefficient);
  return f;
}

Poly sample_ntt(Bytes seed, Bytes indexes) {
  Shake128 xof;
  xof.absorb(seed);
  xof.absorb(indexes);
  Poly a{};
  std::array<std::uint8_t, kShake128Rate> block{};  // 56 groups of three bytes
  int j = 0;
  while (j < 256) {
    xof.squeeze(block);
    for (std::size_t i = 0; i < block.size() && j < 256; i += 3) {
      // Three bytes hold two 12-bit candidates; those of q or more are dropped, not reduced, which
      // would favour small values.
      const std::uint16_t d1 = block[i] | (block[i + 1] & 0x0F) << 8;
      const std::uint16_t d2 = block[i + 1] >> 4 | block[i + 2] << 4;
      if (d1 < kQ) a[j++] = d1;
      // d1 may just have filled the last place, so j is tested again.
      if (d2 < kQ && j < 256) a[j++] = d2;
    }
  }
  return a;
}

Poly sample_binomial_eta2(Bytes bytes) {
  assert(bytes.size() == 128);
  Poly f{};
  for (int i = 0; i < 256; ++i) {
    // Four bits per coefficient: two summed for x, two for y.
    const std::uint32_t nibble = (bytes[i / 2] >> (4 * (i % 2))) & 0x0F;
    const std::uint32_t x = (nibble & 1) + ((nibble >> 1) & 1);
    const std::uint32_t y = ((nibble >> 2) & 1) + ((nibble >> 3) & 1);
    // x - y lies between -2 and 2; adding q keeps it unsigned. A nibble of 12 gives x = 0, y = 2
    // and so 3327, which stands for -2.
    f[i] = reduce_once(x + kQ - y);
  }
  return f;
}

}  // namespace ml_kem
