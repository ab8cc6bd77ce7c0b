/*
 * Pins the fingerprint to fixed outside values, so a change to the hash, the byte order or the
 * grouping shows up as a failure. Inputs go from known keys through padded text to near misses in
 * length and alphabet, and the last test follows the path from a secret key to its public key and
 * fingerprint.
 */
#include "keys/fingerprint.hpp"

#include <gtest/gtest.h>

#include "keys/account_key.hpp"

namespace {

// Expected values worked out apart from this code, with base64 and sha256sum.
constexpr const char* counting_key = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";  // bytes 0..31
constexpr const char* counting_fingerprint = "630D-CD29-66C4-3366";
constexpr const char* zero_key = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";
constexpr const char* zero_fingerprint = "6668-7AAD-F862-BD77";

TEST(FingerprintTest, KnownKeysGiveTheirFingerprints) {
  EXPECT_EQ(keys::key_fingerprint(counting_key), counting_fingerprint);
  EXPECT_EQ(keys::key_fingerprint(zero_key), zero_fingerprint);
  // Four groups of four digits and three dashes: 16 + 3 = 19.
  EXPECT_EQ(std::string(counting_fingerprint).size(), 19u);
}

TEST(FingerprintTest, SurroundingWhitespaceIsTrimmed) {
  for (std::string padded : {std::string(" ") + counting_key, std::string(counting_key) + "\n",
                             std::string("\t\r\n ") + counting_key + " \r\n"})
    EXPECT_EQ(keys::key_fingerprint(padded), counting_fingerprint) << '"' << padded << '"';
}

TEST(FingerprintTest, AnythingButBase64OfExactly32BytesGivesNone) {
  // The first three lengths take different ways out: 31 and 33 decode and are caught by their
  // length, while 36 is more than the decode buffer holds.
  const std::string cases[] = {
      "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHg==",      // 31 bytes
      "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8g",      // 33 bytes
      "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIj",  // 36 bytes
      "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8",       // padding missing
      "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh-_",      // the URL-safe alphabet
      "AAECAwQFBgcICQoLDA0ODxAR EhMUFRYXGBkaGxwdHh8=",     // a blank inside
      "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=x",     // trailing text
      "not base64 at all!",                                 //
      "",                                                   //
      "   ",                                                //
  };
  for (const auto& text : cases) EXPECT_EQ(keys::key_fingerprint(text), std::nullopt) << '"' << text << '"';
}

TEST(FingerprintTest, PublicKeyOfAKnownSecret) {
  // The X25519 key pair of RFC 7748, section 6.1 (Alice).
  const unsigned char secret[32] = {0x77, 0x07, 0x6d, 0x0a, 0x73, 0x18, 0xa5, 0x7d, 0x3c, 0x16, 0xc1,
                                    0x72, 0x51, 0xb2, 0x66, 0x45, 0xdf, 0x4c, 0x2f, 0x87, 0xeb, 0xc0,
                                    0x99, 0x2a, 0xb1, 0x77, 0xfb, 0xa5, 0x1d, 0xb9, 0x2c, 0x2a};
  keys::AccountKey key;
  std::copy(std::begin(secret), std::end(secret), key.x25519.begin());
  // This public key is published in the same section as the secret, so the derivation is checked
  // against the standard and not against the code itself.
  EXPECT_EQ(keys::public_key_base64(key), "hSDwCYkwp1R0i33ctD73Wg2/Og0mOBr066SpjqqbTmo=");
  EXPECT_EQ(keys::key_fingerprint(keys::public_key_base64(key)), "300C-9C96-03B9-2A4B");
  EXPECT_FALSE(key.has_post_quantum());
  // Presence is all that is asked here: 2,400 equal bytes have the right length but make no valid
  // ML-KEM key.
  key.pq.assign(2400, 1);
  EXPECT_TRUE(key.has_post_quantum());
}

}  // namespace
