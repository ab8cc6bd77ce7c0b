/*
 * Exercises the stored key record and the keyring value by round trips: a fresh random pair is
 * locked or encoded, changed in one place and read back. In the record tests bad input costs parts
 * without an error, and the X25519 and ML-KEM parts fail separately unless something they share is
 * damaged. The keyring tests hold the opposite rule, where a fault in either part loses the whole
 * key.
 */
#include "keys/account_keys.hpp"

#include <gtest/gtest.h>

#include <string>

#include "keys/account_key.hpp"

namespace account_keys_checks {

using json = nlohmann::ordered_json;
using keys::AccountKeys;

const char* const kPassword = "correct horse battery";

TEST(AccountKeysRecord, OnlyStringValuesAtTheTopLevelAreRead) {
  // The nested public_key differs from the outer one, so the checks tell which was read; null, a
  // number and an object stand for values of the wrong type.
  const json reply = {{"public_key", "cHVi"},     {"private_key_locked", nullptr}, {"private_key_salt", 16},
                      {"pq_public_key", json::object()}, {"pq_private_key_locked", "bG9ja2Vk"},
                      {"data", {{"public_key", "bmVzdGVk"}}}};
  const AccountKeys read = keys::read_account_keys(reply);
  EXPECT_EQ(read.public_key, "cHVi");
  EXPECT_EQ(read.private_key_locked, std::nullopt);
  EXPECT_EQ(read.private_key_salt, std::nullopt);
  EXPECT_EQ(read.pq_public_key, std::nullopt);
  EXPECT_EQ(read.pq_private_key_locked, "bG9ja2Vk");
  // Looking up a name with at() or value() throws in nlohmann::json when the value isn't an
  // object, so these must be turned away before such a lookup.
  for (const json& not_an_object : {json(nullptr), json::array({"public_key"}), json("public_key")})
    EXPECT_EQ(keys::read_account_keys(not_an_object).public_key, std::nullopt) << not_an_object.dump();
}

TEST(AccountKeysRecord, LockedPairsHaveTheirSizesAndOpenOnlyWithThePassword) {
  const keys::AccountKey pair = keys::make_account_key();
  const AccountKeys locked = keys::lock_account_keys(pair, kPassword);
  // Each sealed size is the secret plus 40 bytes of nonce and tag: 32 + 40 = 72 and 2,400 + 40 =
  // 2,440.
  EXPECT_EQ(cipher::base64_decode(*locked.private_key_locked)->size(), 72u);
  EXPECT_EQ(cipher::base64_decode(*locked.private_key_salt)->size(), 16u);
  EXPECT_EQ(cipher::base64_decode(*locked.pq_public_key)->size(), 1184u);
  EXPECT_EQ(cipher::base64_decode(*locked.pq_private_key_locked)->size(), 2440u);

  auto opened = keys::unlock_account_keys(locked, kPassword);
  ASSERT_TRUE(opened.x25519 && opened.pq);
  EXPECT_EQ(*opened.pq, pair.pq);
  const auto wrong = keys::unlock_account_keys(locked, "Correct horse battery");
  EXPECT_FALSE(wrong.x25519 || wrong.pq);

  // Without its ML-KEM part the record has none to give.
  keys::AccountKey x25519_only;
  x25519_only.x25519 = pair.x25519;
  const AccountKeys plain = keys::lock_account_keys(x25519_only, kPassword);
  EXPECT_FALSE(plain.pq_public_key || plain.pq_private_key_locked);
  opened = keys::unlock_account_keys(plain, kPassword);
  EXPECT_TRUE(opened.x25519);
  EXPECT_FALSE(opened.pq);
}

// Each part must open and agree with its own public key; the two are decided
// apart, so a damaged part never takes the other with it.
TEST(AccountKeysRecord, EachPartIsTakenOnlyWhenItOpensAndMatchesItsPublicKey) {
  const keys::AccountKey pair = keys::make_account_key();
  const keys::AccountKey stranger = keys::make_account_key();
  const AccountKeys locked = keys::lock_account_keys(pair, kPassword);
  struct Case {
    const char* what;
    AccountKeys keys;
    bool x25519;
    bool pq;
  };
  // Changes one value in a copy of the locked record, so no case affects another and the pair is
  // locked only once.
  auto with = [&](auto change) {
    AccountKeys changed = locked;
    change(changed);
    return changed;
  };
  // A changed public key costs only its own part, while the salt feeds the one password key that
  // seals both secrets, so a missing or short salt loses both.
  const Case cases[] = {
      {"another public key", with([&](AccountKeys& k) { k.public_key = keys::public_key_base64(stranger); }), false,
       true},
      {"no public key", with([](AccountKeys& k) { k.public_key.reset(); }), false, true},
      {"another ML-KEM public key",
       with([&](AccountKeys& k) { k.pq_public_key = keys::encapsulation_key_base64(stranger.pq); }), true, false},
      {"no ML-KEM public key", with([](AccountKeys& k) { k.pq_public_key.reset(); }), true, false},
      {"a locked value that isn't base64", with([](AccountKeys& k) { k.private_key_locked = "***"; }), false, true},
      {"no salt", with([](AccountKeys& k) { k.private_key_salt.reset(); }), false, false},
      {"a salt of 7 bytes", with([](AccountKeys& k) { k.private_key_salt = cipher::base64_encode(std::vector<std::uint8_t>(7, 1)); }),
       false, false},
  };
  for (const auto& c : cases) {
    const auto opened = keys::unlock_account_keys(c.keys, kPassword);
    EXPECT_EQ(opened.x25519.has_value(), c.x25519) << c.what;
    EXPECT_EQ(opened.pq.has_value(), c.pq) << c.what;
  }
}

TEST(AccountKeysRecord, TheServersMlKemPartIsAdoptedOnlyForTheSamePair) {
  const keys::AccountKey pair = keys::make_account_key();
  const std::string public_key = keys::public_key_base64(pair);
  // pair.pq is passed as a copy, so what the function wipes on a mismatch is that copy and pair
  // stays usable for the next lines.
  EXPECT_EQ(keys::key_matching_public(pair.pq, public_key, pair), pair.pq);
  EXPECT_EQ(keys::key_matching_public(pair.pq, keys::public_key_base64(keys::make_account_key()), pair), std::nullopt);
  EXPECT_EQ(keys::key_matching_public(pair.pq, std::nullopt, pair), std::nullopt);
}

TEST(AccountKeyValue, TheKeyringValueIsBase64OfTheSecretAndTheMlKemKey) {
  const keys::AccountKey pair = keys::make_account_key();
  const cipher::SecretText value = keys::account_key_value(pair);
  // 32 + 2,400 = 2,432 bytes make 811 base64 groups, the last one padded, and 811 * 4 = 3,244
  // characters; the 32-byte secret alone makes 11 * 4 = 44.
  EXPECT_EQ(value.size(), 3244u);
  const std::string text(value.begin(), value.end());
  for (const std::string& stored : {text, " " + text + "\n", "\t" + text + "\r\n"}) {
    auto key = keys::account_key_from_value(stored);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->x25519, pair.x25519);
    EXPECT_EQ(key->pq, pair.pq);
  }
  keys::AccountKey x25519_only;
  x25519_only.x25519 = pair.x25519;
  const cipher::SecretText short_value = keys::account_key_value(x25519_only);
  EXPECT_EQ(short_value.size(), 44u);
  auto short_key = keys::account_key_from_value(std::string(short_value.begin(), short_value.end()));
  ASSERT_TRUE(short_key);
  EXPECT_FALSE(short_key->has_post_quantum());
}

TEST(AccountKeyValue, AnythingElseGivesNoKeyAtAll) {
  keys::AccountKey pair = keys::make_account_key();
  auto value_of = [](const std::vector<std::uint8_t>& bytes) { return cipher::base64_encode(bytes); };
  std::vector<std::uint8_t> whole(pair.x25519.begin(), pair.x25519.end());
  whole.insert(whole.end(), pair.pq.begin(), pair.pq.end());
  std::vector<std::uint8_t> bad_hash = whole;
  // An ML-KEM-768 decapsulation key holds 1,152 bytes of secret vector, the 1,184-byte
  // encapsulation key, its hash and a 32-byte seed, so the hash starts at 1,152 + 1,184 = 2,336,
  // here after the 32 bytes of X25519 secret.
  bad_hash[32 + 2336] ^= 1;  // the key's hash of its encapsulation key
  std::vector<std::uint8_t> bad_modulus = whole;
  // Coefficients are packed in 12 bits, low bits first: 0xFF and the low half of the next byte
  // make 0xFFF = 4,095, above the largest allowed value of 3,328.
  bad_modulus[32 + 1152] = 0xFF, bad_modulus[32 + 1153] |= 0x0F;  // a coefficient of 4095
  const std::string cases[] = {
      value_of(std::vector<std::uint8_t>(31, 1)), value_of(std::vector<std::uint8_t>(33, 1)),
      value_of(std::vector<std::uint8_t>(whole.begin(), whole.end() - 1)), value_of(bad_hash), value_of(bad_modulus),
      "not base64", "",
  };
  for (const auto& value : cases) EXPECT_EQ(keys::account_key_from_value(value), std::nullopt) << value.size();
}

}  // namespace account_keys_checks
