// Key holders: wrapping the company key for a secret, unwrapping it with any
// holder's secret, the recovery and invitation codes, key ids, and reading the
// holders from a real company file.
#include "cipher/holders.hpp"

#include <argon2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <numeric>
#include <regex>

#include "cipher/keys.hpp"
#include "testing/company_fixture.hpp"
#include "testing/random_source.hpp"

namespace holders_test {

using cipher::Key;
using cipher::KeyHolder;

// The bytes run from 0xA0 to 0xBF, all different, so a shifted or shortened key wouldn't compare
// equal.
Key company_key() {
  Key key;
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(0xA0 + i);
  return key;
}

// Wrapping draws a fresh salt and nonce, so two holders for the same key and secret still hold
// different texts. Each call costs a full Argon2id run.
KeyHolder holder_for(const Key& key, const std::string& kind, std::string_view secret) {
  auto wrapped = cipher::wrap_company_key(key, secret);
  return {kind, std::nullopt, wrapped.salt, wrapped.wrapped};
}

// A holder written by another program with a salt of its own length.
KeyHolder holder_with_salt(const Key& key, std::string_view secret, std::vector<std::uint8_t> salt) {
  auto derived = cipher::derive_key(secret, salt);
  // ASSERT_TRUE can't be used in a function that returns a value, so the failure is recorded here
  // and an empty holder goes back instead of dereferencing nothing.
  EXPECT_TRUE(derived);
  if (!derived) return {};
  return {"password", std::nullopt, cipher::base64_encode(salt),
          cipher::base64_encode(cipher::seal_with_key(*derived, std::span(key.data(), key.size())))};
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

TEST(KeyHolders, EveryHolderIsTriedWithTheTypedTextAndOnlyRecoveryCodesAreNormalised) {
  const Key key = company_key();
  const std::string check = cipher::make_key_check(key);
  const std::string password = "Pass-word-10";
  const std::string code = cipher::new_recovery_code();
  // The password holder comes first, so a typed recovery code has to fail there before the second
  // holder opens.
  const std::vector<KeyHolder> holders = {holder_for(key, "password", password), holder_for(key, "recovery", code)};
  // 16 salt bytes make 24 base64 characters. The wrapped key is a 24-byte nonce, the 32-byte key
  // and a 16-byte tag: 72 bytes, or 96 characters.
  EXPECT_EQ(holders[0].salt.size(), 24u);
  EXPECT_EQ(holders[0].wrapped.size(), 96u);

  std::string no_dashes = code;
  std::erase(no_dashes, '-');
  std::string spaced = code;
  std::replace(spaced.begin(), spaced.end(), '-', ' ');
  std::string look_alike = code;
  // The digit 0 is never in a generated code, yet normalising keeps it as a digit, so this text
  // surely differs from the real code in one place.
  look_alike[0] = '0';
  struct Case {
    std::string typed;
    bool unlocks;
  } cases[] = {
      {password, true},
      {lower(password), false},       // a password is used exactly as typed
      {code, true},
      {lower(no_dashes), true},
      {"(" + lower(spaced) + ").", true},
      {look_alike, false},           // nothing is mapped to a look-alike letter
  };
  for (const auto& c : cases) {
    // The typed text goes to both holders. The lower-case password fails the first as typed, and
    // the second turns it into PASS-WORD-10, which isn't the code either.
    auto unlocked = cipher::unwrap_company_key(holders, check, c.typed);
    EXPECT_EQ(unlocked.has_value(), c.unlocks) << c.typed;
    if (unlocked) EXPECT_TRUE(*unlocked == key);
  }
}

TEST(KeyHolders, DamagedOrForeignHoldersArePassedOverAndOtherSaltLengthsAreRead) {
  const Key key = company_key();
  const std::string check = cipher::make_key_check(key);
  const KeyHolder good = holder_for(key, "password", "secret one!");

  KeyHolder bad_salt = good;
  // These 11 characters aren't a whole number of base64 groups, so decoding fails before any key
  // is derived.
  bad_salt.salt = "not base64!";
  KeyHolder short_salt = holder_with_salt(key, "secret one!", {1, 2, 3, 4, 5, 6, 7, 8});
  // The new salt is valid base64 but 4 bytes long, so it gets as far as derive_key and is refused
  // there for its length.
  short_salt.salt = cipher::base64_encode(std::vector<std::uint8_t>{1, 2, 3, 4});
  KeyHolder other_key = holder_for(Key(), "password", "secret one!");  // wraps a key that fails the check
  KeyHolder thirty_one_bytes = good;
  {
    auto derived = cipher::derive_key("secret one!", *cipher::base64_decode(good.salt));
    // Sealed under the right derived key, so it opens; the 31 bytes are then refused because a key
    // needs 32.
    thirty_one_bytes.wrapped = cipher::base64_encode(cipher::seal_with_key(*derived, std::span(key.data(), 31)));
  }

  EXPECT_FALSE(cipher::unwrap_company_key({}, check, "secret one!"));
  // Each holder fails at a different step: decoding, deriving, the key check and the key's length.
  EXPECT_FALSE(cipher::unwrap_company_key({bad_salt, short_salt, other_key, thirty_one_bytes}, check, "secret one!"));
  auto through_second = cipher::unwrap_company_key({bad_salt, good}, check, "secret one!");
  ASSERT_TRUE(through_second);
  EXPECT_TRUE(*through_second == key);

  // 8 bytes is the shortest salt accepted, and the 7 bytes below fall just short of it.
  const KeyHolder eight_byte_salt = holder_with_salt(key, "secret two!", {9, 8, 7, 6, 5, 4, 3, 2});
  EXPECT_TRUE(cipher::unwrap_company_key({eight_byte_salt}, check, "secret two!"));
  EXPECT_FALSE(cipher::derive_key("secret two!", std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7}));
}

TEST(KeyHolders, ADerivedKeyIsArgon2idWithTheFixedCostWhateverTheSaltLength) {
  // A 16-byte salt takes the libsodium path and the other two take libargon2, so the middle case
  // shows that both libraries give the same key.
  for (std::size_t salt_size : {8, 16, 24}) {
    std::vector<std::uint8_t> salt(salt_size);
    std::iota(salt.begin(), salt.end(), std::uint8_t{3});
    // A hex escape runs on through every hex digit that follows; "l" and "r" aren't hex digits, so
    // these escapes end where they should.
    const std::string secret = "h\xC3\xA9llo w\xC3\xB6rld";  // its UTF-8 bytes as they are
    Key expected;
    // The cost is written out as numbers, not taken from the constants in holders.hpp, so a change
    // there fails here: holders already stored would no longer open.
    ASSERT_EQ(argon2id_hash_raw(3, 65536, 1, secret.data(), secret.size(), salt.data(), salt.size(), expected.data(),
                                expected.size()),
              ARGON2_OK);
    auto derived = cipher::derive_key(secret, salt);
    ASSERT_TRUE(derived);
    EXPECT_TRUE(*derived == expected) << salt_size << "-byte salt";
  }
}

TEST(KeyHolders, CodesAndKeyIdsTakeTheirBitsInOrderFromTheRandomSource) {
  {
    // Five bytes whose 5-bit groups are 0 to 7: A to H.
    testing_support::ScopedRandomSource source({0x00, 0x44, 0x32, 0x14, 0xC7});
    // A code needs 20 bytes, so the five are used four times over, giving the same eight letters
    // each time.
    EXPECT_EQ(cipher::new_recovery_code(), "ABCD-EFGH-ABCD-EFGH-ABCD-EFGH-ABCD-EFGH");
  }
  {
    testing_support::ScopedRandomSource source({0xFF});
    EXPECT_EQ(cipher::new_recovery_code(), "9999-9999-9999-9999-9999-9999-9999-9999");
  }
  {
    // Each byte modulo 32 picks a letter.
    testing_support::ScopedRandomSource source({0, 1, 2, 33, 31, 63, 8, 9, 10, 11, 12, 255});
    // 33 modulo 32 is 1, so it gives B again; 31, 63 and 255 all give 9, the last letter of the
    // alphabet.
    EXPECT_EQ(cipher::new_invite_code(), "ABCB-99JK-LMN9");
  }
  {
    // 0xFB 0xEF 0xBE is "++++" and 0xFF 0xFF 0xFF "////" in base64.
    testing_support::ScopedRandomSource source({0xFB, 0xEF, 0xBE, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0});
    // The 12 bytes encode as "++++AAAA////AAAA", and dropping the signs leaves eight letters.
    // There is no padding, as 12 is a multiple of 3.
    EXPECT_EQ(cipher::new_key_id(), "AAAAAAAA");
  }
  const std::regex recovery("^([A-HJ-NP-Z2-9]{4}-){7}[A-HJ-NP-Z2-9]{4}$");
  const std::regex invite("^[A-HJ-NP-Z2-9]{4}-[A-HJ-NP-Z2-9]{4}-[A-HJ-NP-Z2-9]{4}$");
  for (int i = 0; i < 20; ++i) {
    EXPECT_TRUE(std::regex_match(cipher::new_recovery_code(), recovery));
    EXPECT_TRUE(std::regex_match(cipher::new_invite_code(), invite));
    const std::string id = cipher::new_key_id();
    // The length varies because "+" and "/" are dropped and not replaced, so 16 is an upper limit.
    EXPECT_LE(id.size(), 16u);
    EXPECT_TRUE(std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isalnum(c); })) << id;
  }
}

TEST(KeyHolders, AreReadFromTheCompanyFileInIdOrderWithTheProtection) {
  testing_support::TestCompany company;
  EXPECT_FALSE(cipher::load_protection(company.pool())) << "not protected";
  // Row 7 is inserted before row 3, so the order expected below is by id and not by insertion.
  company.exec(
      "INSERT INTO key_holders (id, kind, label, salt, wrapped_key) VALUES "
      "(7, 'recovery', NULL, 'c2FsdDI=', 'd3JhcDI='), (3, 'account', 'ann@example.com', 'c2FsdDE=', 'd3JhcDE=');"
      "UPDATE company SET key_id = 'kid1', key_check = 'check1' WHERE id = 1;");
  auto protection = cipher::load_protection(company.pool());
  ASSERT_TRUE(protection);
  EXPECT_EQ(protection->key_id, "kid1");
  EXPECT_EQ(protection->check, "check1");
  EXPECT_FALSE(protection->sync);
  ASSERT_EQ(protection->holders.size(), 2u);
  EXPECT_EQ(protection->holders[0].kind, "account");
  EXPECT_EQ(protection->holders[0].label, "ann@example.com");
  EXPECT_EQ(protection->holders[0].salt, "c2FsdDE=");
  EXPECT_EQ(protection->holders[0].wrapped, "d3JhcDE=");
  EXPECT_EQ(protection->holders[1].kind, "recovery");
  // A NULL label stays absent and doesn't become an empty string.
  EXPECT_FALSE(protection->holders[1].label);
  // Both salts begin with the text searched for, so one search covers the two rows.
  EXPECT_EQ(company.text("SELECT group_concat(new_values, ' ') FROM audit_log WHERE table_name = 'key_holders'")
                .find("c2Fsd"),
            std::string::npos)
      << "salts never reach the audit log";

  // The company row still has its key id and check, so what fails now is reading the holders.
  // load_protection then gives nothing at all, not a lock box with an empty list.
  company.exec("DROP TABLE key_holders");
  EXPECT_FALSE(cipher::load_key_holders(company.pool()));
  EXPECT_FALSE(cipher::load_protection(company.pool())) << "holders that can't be read";
}

}  // namespace holders_test
