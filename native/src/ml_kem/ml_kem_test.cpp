/*
 * Checks ML-KEM-768 against published answers and against its own rules. The helpers turn byte
 * vectors into the fixed-size spans the library takes and collect its outputs, so a test can chain
 * key_pair, encapsulate and decapsulate. Known answers pin the exact bytes; the other tests make
 * keys from fixed seeds, damage a key or a ciphertext, and tell a refused key from a ciphertext
 * that yields the rejection secret. The last two tests try the modular arithmetic on every reduced
 * coefficient.
 */
#include "ml_kem/ml_kem.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ml_kem/polynomial.hpp"
#include "testing/build_paths.hpp"

namespace ml_kem_checks {

using json = nlohmann::json;
using ByteVector = std::vector<std::uint8_t>;
using ml_kem::kCiphertextBytes;
using ml_kem::kDecapsulationKeyBytes;
using ml_kem::kEncapsulationKeyBytes;
using ml_kem::kEncapsulationKeyOffset;

// Takes two digits at a time, so an odd last digit is dropped; std::stoi throws on a pair that
// holds no hex number.
ByteVector from_hex(const std::string& text) {
  ByteVector bytes;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) bytes.push_back(std::stoi(text.substr(i, 2), nullptr, 16));
  return bytes;
}

// NIST's known answers for ML-KEM-768 (see the file's "source").
const json& known_answers() {
  // Parsed once, at the first call. A file that can't be read makes json::parse throw, and the
  // next call then tries again.
  static const json answers = [] {
    std::ifstream in(testing_support::source_dir() + "/native/src/ml_kem/testdata/acvp_ml_kem_768.json");
    return json::parse(in);
  }();
  return answers;
}

// The span borrows the vector's bytes, so the vector must outlive it. The size is compared because
// the span's length comes from its type, whatever the vector holds.
template <std::size_t Size>
std::span<const std::uint8_t, Size> fixed(const ByteVector& bytes) {
  EXPECT_EQ(bytes.size(), Size);
  return std::span<const std::uint8_t, Size>(bytes.data(), Size);
}

struct KeyPair {
  ByteVector encapsulation = ByteVector(kEncapsulationKeyBytes);
  ByteVector decapsulation = ByteVector(kDecapsulationKeyBytes);
};

KeyPair key_pair(const ByteVector& d, const ByteVector& z) {
  KeyPair pair;
  ml_kem::key_pair_from_seeds(fixed<32>(d), fixed<32>(z), std::span<std::uint8_t, kEncapsulationKeyBytes>(pair.encapsulation),
                              std::span<std::uint8_t, kDecapsulationKeyBytes>(pair.decapsulation));
  return pair;
}

// Both vectors start at full size and all zero, so a test can see whether a refused call wrote to
// them.
struct Encapsulation {
  bool accepted = false;
  ByteVector ciphertext = ByteVector(kCiphertextBytes);
  ByteVector secret = ByteVector(32);
};

Encapsulation encapsulate(const ByteVector& key, const ByteVector& m) {
  Encapsulation out;
  out.accepted = ml_kem::encapsulate(fixed<kEncapsulationKeyBytes>(key), fixed<32>(m),
                                     std::span<std::uint8_t, kCiphertextBytes>(out.ciphertext),
                                     std::span<std::uint8_t, 32>(out.secret));
  return out;
}

// A refused key gives nullopt, while a tampered ciphertext still gives 32 bytes; the tests rely on
// telling these apart.
std::optional<ByteVector> decapsulate(const ByteVector& key, const ByteVector& ciphertext) {
  ByteVector secret(32);
  if (!ml_kem::decapsulate(fixed<kDecapsulationKeyBytes>(key), fixed<kCiphertextBytes>(ciphertext),
                           std::span<std::uint8_t, 32>(secret)))
    return std::nullopt;
  return secret;
}

// Steps of 13 give 32 different bytes, and each value of first gives another seed, the same on
// every run.
ByteVector seed(std::uint8_t first) {
  ByteVector bytes(32);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(first + 13 * i);
  return bytes;
}

// J(z || c) with OpenSSL's SHAKE256, apart from our own sponge.
ByteVector rejection_secret(const ByteVector& decapsulation_key, const ByteVector& ciphertext) {
  // z is the last 32 bytes of the decapsulation key.
  ByteVector input(decapsulation_key.end() - 32, decapsulation_key.end());
  input.insert(input.end(), ciphertext.begin(), ciphertext.end());
  ByteVector out(32);
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  EVP_DigestInit_ex(context, EVP_shake256(), nullptr);
  EVP_DigestUpdate(context, input.data(), input.size());
  EVP_DigestFinalXOF(context, out.data(), out.size());
  EVP_MD_CTX_free(context);
  return out;
}

TEST(MlKem768, KeyGenerationGivesNistsKeys) {
  for (const auto& test : known_answers()["keyGen"]) {
    const KeyPair pair = key_pair(from_hex(test["d"]), from_hex(test["z"]));
    const ByteVector expected = from_hex(test["dk"]);
    EXPECT_EQ(pair.decapsulation, expected) << "tcId " << test["tcId"];
    // The expected encapsulation key is cut out of dk, bytes 1152 to 2335.
    EXPECT_EQ(pair.encapsulation, ByteVector(expected.begin() + kEncapsulationKeyOffset,
                                             expected.begin() + kEncapsulationKeyOffset + kEncapsulationKeyBytes))
        << "tcId " << test["tcId"];
  }
}

TEST(MlKem768, EncapsulationGivesNistsCiphertextsAndSecrets) {
  for (const auto& test : known_answers()["encapsulation"]) {
    const Encapsulation out = encapsulate(from_hex(test["ek"]), from_hex(test["m"]));
    // Stops here on a refusal, since the comparisons below would only see the zeros the vectors
    // started with.
    ASSERT_TRUE(out.accepted) << "tcId " << test["tcId"];
    EXPECT_EQ(out.ciphertext, from_hex(test["c"])) << "tcId " << test["tcId"];
    EXPECT_EQ(out.secret, from_hex(test["k"])) << "tcId " << test["tcId"];
  }
}

TEST(MlKem768, DecapsulationGivesNistsSecretsAlsoForARejectedCiphertext) {
  const json& group = known_answers()["decapsulation"];
  const ByteVector key = from_hex(group["dk"]);
  // An accepted and a rejected ciphertext look alike here: each must give its listed secret, and
  // nullopt would mean the key was refused.
  for (const auto& test : group["tests"])
    EXPECT_EQ(decapsulate(key, from_hex(test["c"])), from_hex(test["k"])) << "tcId " << test["tcId"];
}

TEST(MlKem768, EncapsulationKeyWithACoefficientOfQOrMoreIsRefused) {
  const KeyPair pair = key_pair(seed(1), seed(2));
  ASSERT_TRUE(ml_kem::encapsulation_key_passes_check(fixed<kEncapsulationKeyBytes>(pair.encapsulation)));
  struct Case {
    const char* what;
    std::size_t byte;  // the first byte of a coefficient pair
    bool high;         // the pair's second coefficient
    unsigned value;
  };
  // The offsets are multiples of 3, where a coefficient pair begins; 1149 starts the last pair
  // before rho.
  const Case cases[] = {{"first coefficient is q", 0, false, 3329},
                        {"last coefficient is 4095", 1149, true, 4095},
                        {"a middle coefficient is q", 600, true, 3329}};
  for (const auto& c : cases) {
    ByteVector key = pair.encapsulation;
    if (c.high) {
      // The middle byte is shared: its low nibble belongs to the first coefficient and is kept.
      // For 3329 (0xD01) the high nibble becomes 1 and the last byte 0xD0.
      key[c.byte + 1] = static_cast<std::uint8_t>((key[c.byte + 1] & 0x0F) | (c.value & 0x0F) << 4);
      key[c.byte + 2] = static_cast<std::uint8_t>(c.value >> 4);
    } else {
      key[c.byte] = static_cast<std::uint8_t>(c.value);
      key[c.byte + 1] = static_cast<std::uint8_t>((key[c.byte + 1] & 0xF0) | c.value >> 8);
    }
    EXPECT_FALSE(ml_kem::encapsulation_key_passes_check(fixed<kEncapsulationKeyBytes>(key))) << c.what;
    // Encapsulation has to refuse by itself, without the caller running the check first.
    const Encapsulation out = encapsulate(key, seed(3));
    EXPECT_FALSE(out.accepted) << c.what;
    EXPECT_EQ(out.ciphertext, ByteVector(kCiphertextBytes)) << c.what << ": nothing written";
  }
  // q - 1 is the largest coefficient allowed.
  ByteVector key = pair.encapsulation;
  // 3328 is 0xD00, so byte 0 becomes 0 and the low nibble of byte 1 becomes 0xD; one more would be
  // refused.
  key[0] = 3328 & 0xFF;
  key[1] = static_cast<std::uint8_t>((key[1] & 0xF0) | 3328 >> 8);
  EXPECT_TRUE(ml_kem::encapsulation_key_passes_check(fixed<kEncapsulationKeyBytes>(key)));
}

TEST(MlKem768, DecapsulationKeyWhoseHashDoesNotMatchIsRefused) {
  const KeyPair pair = key_pair(seed(4), seed(5));
  const Encapsulation sent = encapsulate(pair.encapsulation, seed(6));
  ASSERT_TRUE(sent.accepted);
  // The intact key has to work first, so that the refusals below can only come from the flipped
  // bit.
  ASSERT_EQ(decapsulate(pair.decapsulation, sent.ciphertext), sent.secret);
  // A byte of the embedded encapsulation key, or of its stored hash.
  for (std::size_t index : {kEncapsulationKeyOffset, kEncapsulationKeyOffset + kEncapsulationKeyBytes - 1,
                            kEncapsulationKeyOffset + kEncapsulationKeyBytes}) {
    // The indexes are 1152 and 2335, the ends of the embedded key, and 2336, the first byte of its
    // hash. One flipped bit at either side breaks the match.
    ByteVector key = pair.decapsulation;
    key[index] ^= 0x01;
    EXPECT_FALSE(ml_kem::decapsulation_key_passes_check(fixed<kDecapsulationKeyBytes>(key))) << index;
    EXPECT_EQ(decapsulate(key, sent.ciphertext), std::nullopt) << index;
  }
}

TEST(MlKem768, RoundTripAndImplicitRejectionOfEveryKindOfTampering) {
  // The rounds use seeds 10 to 13, 20 to 23 and 30 to 33, which don't overlap, so each round has
  // its own keys and message.
  for (std::uint8_t round = 0; round < 4; ++round) {
    const KeyPair pair = key_pair(seed(10 + round), seed(20 + round));
    const Encapsulation sent = encapsulate(pair.encapsulation, seed(30 + round));
    ASSERT_TRUE(sent.accepted);
    EXPECT_EQ(decapsulate(pair.decapsulation, sent.ciphertext), sent.secret);
    // A changed bit in u, in v, or at the very end gives the key's rejection
    // secret for that ciphertext, the same each time.
    for (std::size_t index : {std::size_t(0), std::size_t(500), std::size_t(960), kCiphertextBytes - 1}) {
      // Offsets 0 and 500 lie in u, 960 is the first byte of v, and 1087 is the last byte of the
      // ciphertext.
      ByteVector tampered = sent.ciphertext;
      tampered[index] ^= 0x40;
      const auto secret = decapsulate(pair.decapsulation, tampered);
      // Comparing with a separately computed secret catches a decapsulation that rejects but
      // answers the wrong bytes; differing from the sent secret alone wouldn't show that.
      EXPECT_EQ(secret, rejection_secret(pair.decapsulation, tampered)) << index;
      EXPECT_NE(secret, sent.secret) << index;
    }
  }
}

// The final modulo matters near q: for d = 1 and x = 3328, (6656 + 1664) / 3329 is 2, which wraps
// to 0, because a coefficient just below q counts as near zero.
TEST(MlKemPolynomials, CompressionWithoutDivisionEqualsRoundingTheQuotient) {
  for (int d : {1, 4, 10, 11})
    for (std::uint32_t x = 0; x < ml_kem::kQ; ++x) {
      // round(2^d x / q) mod 2^d, worked out with a plain division
      const std::uint32_t expected = (((x << d) + ml_kem::kQ / 2) / ml_kem::kQ) % (1u << d);
      ASSERT_EQ(ml_kem::compress_value(static_cast<std::uint16_t>(x), d), expected) << "d " << d << " x " << x;
    }
}

// Goes through all 3329 * 3329 pairs, about 11 million. Misses are counted and compared once, so a
// broken reduction gives one failure instead of millions; the largest product, 3328 * 3328, fits
// in 32 bits.
TEST(MlKemPolynomials, EveryProductOfTwoReducedValuesIsReduced) {
  long wrong = 0;
  for (std::uint32_t a = 0; a < ml_kem::kQ; ++a)
    for (std::uint32_t b = 0; b < ml_kem::kQ; ++b)
      if (ml_kem::multiply_mod_q(a, b) != a * b % ml_kem::kQ) ++wrong;
  EXPECT_EQ(wrong, 0);
}

}  // namespace ml_kem_checks
