/*
 * Compares the sponge with OpenSSL's digests on generated input. The lengths sit around the block
 * edges, where padding and permuting are easiest to get wrong, and input is also fed in two parts
 * to show that the cut doesn't matter. For SHAKE the output is cut too, then joined and compared
 * with one long output.
 */
#include "ml_kem/keccak.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <vector>

namespace keccak_checks {

using ByteVector = std::vector<std::uint8_t>;

ByteVector counting_bytes(std::size_t length) {
  ByteVector bytes(length);
  // Steps of 7 run through all 256 byte values before repeating, so a misplaced byte shows.
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return bytes;
}

// OpenSSL's one-shot digest, which is right for a single squeeze.
ByteVector openssl_digest(const EVP_MD* md, const ByteVector& input, std::size_t output_length) {
  ByteVector out(output_length);
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  EVP_DigestInit_ex(context, md, nullptr);
  EVP_DigestUpdate(context, input.data(), input.size());
  // SHAKE takes its output length at the final call; SHA-3's is fixed, so there output_length must
  // be the digest's own size.
  if (EVP_MD_flags(md) & EVP_MD_FLAG_XOF)
    EVP_DigestFinalXOF(context, out.data(), out.size());
  else
    EVP_DigestFinal_ex(context, out.data(), nullptr);
  EVP_MD_CTX_free(context);
  return out;
}

// Lengths on both sides of every rate (72, 136, 168) and of two blocks.
const std::size_t kInputLengths[] = {0, 1, 71, 72, 73, 135, 136, 137, 167, 168, 169, 335, 336, 337, 1000};

TEST(KeccakSponge, Sha3MatchesOpenSslOnBothSidesOfEveryBlockEdge) {
  for (std::size_t length : kInputLengths) {
    const ByteVector input = counting_bytes(length);
    const auto digest256 = ml_kem::sha3_256({input});
    const auto digest512 = ml_kem::sha3_512({input});
    EXPECT_EQ(ByteVector(digest256.begin(), digest256.end()), openssl_digest(EVP_sha3_256(), input, 32)) << length;
    EXPECT_EQ(ByteVector(digest512.begin(), digest512.end()), openssl_digest(EVP_sha3_512(), input, 64)) << length;
    // The same input given in two parts.
    const ml_kem::Bytes whole(input);
    // At length 1 the first part is empty (1 / 3 is 0), at length 0 both are.
    const auto split = ml_kem::sha3_256({whole.first(length / 3), whole.subspan(length / 3)});
    EXPECT_EQ(split, digest256) << length;
  }
}

// Squeezing in uneven chunks gives the bytes of one long squeeze: what ML-KEM
// relies on and OpenSSL 3.0 can't do.
template <class Shake>
void expect_incremental_squeeze(const EVP_MD* md) {
  // The first four add up to 170, two bytes past SHAKE128's block edge, and 500 spans several
  // blocks in one call. The total is 981 bytes.
  const std::size_t chunks[] = {1, 2, 3, 164, 168, 136, 500, 7};
  std::size_t total = 0;
  for (std::size_t chunk : chunks) total += chunk;
  for (std::size_t length : kInputLengths) {
    const ByteVector input = counting_bytes(length);
    Shake shake;
    shake.absorb(ml_kem::Bytes(input).first(length / 2));
    shake.absorb(ml_kem::Bytes(input).subspan(length / 2));
    ByteVector squeezed;
    for (std::size_t chunk : chunks) {
      ByteVector part(chunk);
      shake.squeeze(part);
      squeezed.insert(squeezed.end(), part.begin(), part.end());
    }
    EXPECT_EQ(squeezed, openssl_digest(md, input, total)) << length;
  }
}

TEST(KeccakSponge, ShakeSqueezedInChunksMatchesOneLongOpenSslOutput) {
  expect_incremental_squeeze<ml_kem::Shake128>(EVP_shake128());
  expect_incremental_squeeze<ml_kem::Shake256>(EVP_shake256());
}

}  // namespace keccak_checks
