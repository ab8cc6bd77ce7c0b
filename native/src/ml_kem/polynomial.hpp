#pragma once
// Polynomials of ML-KEM: 256 coefficients modulo q = 3329, kept reduced
// (0 to q - 1) at all times. The arithmetic on them has no branch and no
// division that depends on a coefficient, so secret polynomials take the
// same time whatever they hold.
#include <array>
#include <cstdint>
#include <span>

#include "ml_kem/keccak.hpp"

namespace ml_kem {

inline constexpr std::uint32_t kQ = 3329;
using Poly = std::array<std::uint16_t, 256>;

// The reduced product of two reduced values.
std::uint16_t multiply_mod_q(std::uint32_t a, std::uint32_t b);

void ntt(Poly& f);
void inverse_ntt(Poly& f);
// The product of two polynomials in the NTT domain.
Poly multiply_ntts(const Poly& f, const Poly& g);
void add_to(Poly& sum, const Poly& f);
void subtract_from(Poly& difference, const Poly& f);

// Compress_d and Decompress_d on every coefficient (1 <= d <= 11).
std::uint16_t compress_value(std::uint16_t x, int d);
void compress(Poly& f, int d);
void decompress(Poly& f, int d);

// ByteEncode_d: 32 * d bytes, little-endian bits. The coefficients must be
// below 2^d (below q for d = 12).
void byte_encode(const Poly& f, int d, std::span<std::uint8_t> out);
// ByteDecode_d for d < 12 (values below 2^d), and for d = 12, where each
// value is taken modulo q.
Poly byte_decode(Bytes in, int d);
Poly byte_decode_12(Bytes in);

// SampleNTT: the uniform polynomial that SHAKE128(seed || indexes) gives by
// rejection. Its input is public, so it may take a variable time.
Poly sample_ntt(Bytes seed, Bytes indexes);
// SamplePolyCBD for eta = 2, from 128 bytes.
Poly sample_binomial_eta2(Bytes bytes);

}  // namespace ml_kem
