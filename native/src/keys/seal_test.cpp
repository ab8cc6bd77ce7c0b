/*
 * Checks sealing a secret to an account key and opening it again, both in the hybrid form and as a
 * plain sealed box. Small helpers make the secrets, the recipients and the bytes of hex vectors,
 * and the tests share no state. The round trip comes first, then altered or mismatched seals on
 * the opening side, then malformed public keys on the sealing side, and last the bare X25519
 * agreement against a published vector.
 */
#include "keys/seal.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keys/account_keys.hpp"

namespace seal_checks {

using cipher::base64_encode;

// Bytes counting up from first and wrapping at 256: secret_of(1) is 1, 2, 3 and so on. Neighbours
// differ, so a secret that came back shifted or with bytes swapped would not compare equal.
cipher::Key secret_of(std::uint8_t first) {
  cipher::Key key;
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(first + i);
  return key;
}

// With post_quantum false, pq stays empty, and seal_for_self then makes the sealed box instead of
// the hybrid form.
keys::AccountKey account_key(bool post_quantum) {
  keys::AccountKey key;
  cipher::random_bytes(key.x25519);
  if (post_quantum) key.pq = keys::make_ml_kem_key();
  return key;
}

std::vector<std::uint8_t> bytes_from_hex(const std::string& text) {
  std::vector<std::uint8_t> bytes;
  // The bound i + 1 < size keeps substr on whole pairs, so an odd last digit is left out.
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) bytes.push_back(std::stoi(text.substr(i, 2), nullptr, 16));
  return bytes;
}

TEST(Seal, BothFormsHaveTheirSizesDifferEachTimeAndOpenWithTheRecipientsKey) {
  const cipher::Key secret = secret_of(1);
  for (bool post_quantum : {true, false}) {
    const keys::AccountKey recipient = account_key(post_quantum);
    auto first = keys::seal_for_self(recipient, secret);
    auto second = keys::seal_for_self(recipient, secret);
    // Must come before the dereferences below: a failed seal has no bytes to look at.
    ASSERT_TRUE(first && second);
    if (post_quantum) {
      EXPECT_EQ(first->size(), keys::HybridSeal::kSizeFor32Bytes);
      EXPECT_EQ(std::string(first->begin(), first->begin() + 4), std::string("WDR\x02", 4));
    } else {
      EXPECT_EQ(first->size(), keys::SealedBox::kSizeFor32Bytes);
    }
    EXPECT_NE(*first, *second) << "fresh ephemeral keys and nonces";
    EXPECT_EQ(keys::open_sealed_key(recipient, *first), secret);
    EXPECT_EQ(keys::open_sealed_key(recipient, *second), secret);
    // Somebody else's key opens neither.
    EXPECT_EQ(keys::open_sealed_key(account_key(post_quantum), *first), std::nullopt);
  }
}

TEST(Seal, ReadingRulesFallBackToTheSealedBoxAndRefuseTamperedSeals) {
  const cipher::Key secret = secret_of(7);
  keys::AccountKey recipient = account_key(true);
  auto hybrid = keys::seal_for_self(recipient, secret);
  // Passing no ML-KEM key asks for the plain box, although this recipient has an ML-KEM part.
  auto box = keys::seal_key(keys::public_key_base64(recipient), std::nullopt, secret);
  ASSERT_TRUE(hybrid && box);
  // A key with an ML-KEM part still opens a sealed box made to its X25519 key.
  EXPECT_EQ(keys::open_sealed_key(recipient, *box), secret);
  // Every part of a hybrid seal is bound: the ephemeral key, the ciphertext
  // (implicit rejection gives another key) and the sealed secret.
  for (std::size_t index : {std::size_t(5), std::size_t(40), std::size_t(1100), std::size_t(1150), std::size_t(1195)}) {
    auto tampered = *hybrid;
    // Flipping a bit changes the byte whatever random value it holds, where writing a fixed value
    // could happen to match. The copy is fresh in each round, so one bit in all differs from the
    // good seal.
    tampered[index] ^= 0x01;
    EXPECT_EQ(keys::open_sealed_key(recipient, tampered), std::nullopt) << index;
  }
  // Without its ML-KEM part the same X25519 key can't open the hybrid seal.
  keys::AccountKey x25519_only;
  x25519_only.x25519 = recipient.x25519;
  EXPECT_EQ(keys::open_sealed_key(x25519_only, *hybrid), std::nullopt);
  // Too short for either form.
  EXPECT_EQ(keys::open_sealed_key(recipient, std::span(*box).first(47)), std::nullopt);
}

TEST(Seal, MalformedRecipientKeysAreRefusedWithTheirSentence) {
  const keys::AccountKey recipient = account_key(true);
  const std::string good_public = keys::public_key_base64(recipient);
  const std::string good_pq = keys::encapsulation_key_base64(recipient.pq);
  const std::string zero_public = base64_encode(std::vector<std::uint8_t>(32, 0));
  // An ML-KEM-768 private key carries its public key inside: 2336 - 1152 = 1184 bytes from offset
  // 1152.
  std::vector<std::uint8_t> bad_modulus(recipient.pq.begin() + 1152, recipient.pq.begin() + 2336);
  // Coefficients are packed in 12 bits, low bits first: 0xFF fills the low eight and the low half
  // of the next byte the high four, so 0xF00 + 0xFF = 4095, above the modulus 3329. The OR leaves
  // the upper half of byte 1 alone, as it belongs to the second coefficient.
  bad_modulus[0] = 0xFF, bad_modulus[1] |= 0x0F;  // the first coefficient is 4095
  struct Case {
    const char* what;
    std::string public_key;
    std::optional<std::string> post_quantum;
    const char* text;
  };
  // 32 bytes encode to 44 characters ending in one "=", so substr(0, 43) drops just the padding.
  // The short ML-KEM key has 2335 - 1152 = 1183 bytes. Keys of the right length with an unusable
  // value are refused with kCouldNotSealText instead.
  const Case cases[] = {
      {"31 bytes", base64_encode(std::vector<std::uint8_t>(31, 9)), good_pq, keys::kNotAPublicKeyText},
      {"33 bytes, before a bad ML-KEM key is looked at", base64_encode(std::vector<std::uint8_t>(33, 9)), "nonsense",
       keys::kNotAPublicKeyText},
      {"not base64", "not a key", std::nullopt, keys::kNotAPublicKeyText},
      {"base64 without padding", good_public.substr(0, 43), std::nullopt, keys::kNotAPublicKeyText},
      {"ML-KEM key one byte short", good_public,
       base64_encode(std::vector<std::uint8_t>(recipient.pq.begin() + 1152, recipient.pq.begin() + 2335)),
       keys::kNotAPostQuantumKeyText},
      {"ML-KEM key not base64", good_public, "!!!!", keys::kNotAPostQuantumKeyText},
      {"ML-KEM key with a coefficient above q", good_public, base64_encode(bad_modulus), keys::kCouldNotSealText},
      {"an all-zero X25519 key, hybrid", zero_public, good_pq, keys::kCouldNotSealText},
      {"an all-zero X25519 key, sealed box", zero_public, std::nullopt, keys::kCouldNotSealText},
  };
  for (const auto& c : cases) {
    auto sealed = keys::seal_key(c.public_key, c.post_quantum, secret_of(3));
    // Stops at the first key that is wrongly accepted, since there would be no error to read on
    // the next line.
    ASSERT_FALSE(sealed) << c.what;
    EXPECT_EQ(sealed.error(), c.text) << c.what;
  }
}

TEST(Seal, X25519AgreementOfRfc7748AndLowOrderPeers) {
  // RFC 7748, section 6.1: Alice's private key with Bob's public key.
  const auto alice = bytes_from_hex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
  const auto bob_public = bytes_from_hex("de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
  // A span of fixed extent needs a count of exactly 32; each hex text here has 64 digits.
  auto shared = keys::x25519_agree(std::span<const std::uint8_t, 32>(alice.data(), 32),
                                   std::span<const std::uint8_t, 32>(bob_public.data(), 32));
  ASSERT_TRUE(shared);
  EXPECT_EQ(std::vector<std::uint8_t>(shared->bytes().begin(), shared->bytes().end()),
            bytes_from_hex("4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742"));
  // Points of small order give an all-zero secret.
  for (const char* low_order : {"0000000000000000000000000000000000000000000000000000000000000000",
                                "0100000000000000000000000000000000000000000000000000000000000000",
                                "e0eb7a7c3b41b8ae1656e3faf19fc46ada098deb9c32b1fd866205165f49b800"}) {
    // The first two peers are the u-coordinates 0 and 1, written low byte first.
    const auto peer = bytes_from_hex(low_order);
    EXPECT_EQ(keys::x25519_agree(std::span<const std::uint8_t, 32>(alice.data(), 32),
                                 std::span<const std::uint8_t, 32>(peer.data(), 32)),
              std::nullopt)
        << low_order;
  }
}

}  // namespace seal_checks
