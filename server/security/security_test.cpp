/*
 * Checks the encodings, secrets, one-time codes and password hashes against published vectors and
 * small worked examples, including input that must be refused. Random values can't be compared
 * with a known answer, so their length, alphabet and round trips are checked instead. Each test
 * makes its own data and depends on no other.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "security/encoding.hpp"
#include "security/passwords.hpp"
#include "security/secrets.hpp"
#include "security/totp.hpp"

namespace security {
namespace {

// Takes the characters alone, without a terminating zero, which would change both the secrets and
// the encoded texts.
Bytes text_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// RFC 6238's published SHA-1 vectors: the ASCII secret "12345678901234567890",
// 8 digits, 30-second steps.
TEST(ServerTotp, MatchesThePublishedSha1Vectors) {
  const Bytes secret = text_bytes("12345678901234567890");
  // The second and third times are two seconds apart but lie on either side of a 30-second
  // boundary, so they need different codes. The last time doesn't fit in 32 bits.
  const struct {
    std::int64_t time;
    const char* code;
  } vectors[] = {
      {59, "94287082"},         {1111111109, "07081804"}, {1111111111, "14050471"},
      {1234567890, "89005924"}, {2000000000, "69279037"}, {20000000000, "65353130"},
  };
  for (const auto& vector : vectors) {
    EXPECT_EQ(totp_code(secret, totp_step(vector.time), 8), vector.code) << vector.time;
    // The six-digit code an authenticator shows is the last six of the eight.
    EXPECT_EQ(totp_code(secret, totp_step(vector.time)), std::string(vector.code).substr(2)) << vector.time;
  }
}

TEST(ServerTotp, TakesOneStepEitherSideAndNoFurther) {
  const Bytes secret = text_bytes("12345678901234567890");
  const std::int64_t now = 1'700'000'000;
  const std::int64_t step = totp_step(now);
  // The answer is the step that matched, not just yes or no, so each offset must come back as its
  // own step.
  for (std::int64_t offset : {-1, 0, 1})
    EXPECT_EQ(totp_matching_step(secret, totp_code(secret, step + offset), now), step + offset) << offset;
  for (std::int64_t offset : {-2, 2})
    EXPECT_EQ(totp_matching_step(secret, totp_code(secret, step + offset), now), std::nullopt) << offset;
  // Text of the wrong length matches nothing and isn't an error.
  EXPECT_EQ(totp_matching_step(secret, "12345", now), std::nullopt);
  EXPECT_EQ(totp_matching_step(secret, "", now), std::nullopt);
}

TEST(ServerTotp, TheUriCarriesTheSecretForAuthenticatorApps) {
  // The plus sign in the address has to be escaped, since many readers of a query take a bare one
  // for a space; the at sign stays as it is.
  EXPECT_EQ(totp_uri("Wendrosil", "ann+books@example.com", "JBFHX9CSUMMI2IFV"),
            "otpauth://totp/Wendrosil:ann%2Bbooks@example.com?secret=JBFHX9CSUMMI2IFV&issuer=Wendrosil"
            "&algorithm=SHA1&digits=6&period=30");
}

TEST(ServerEncoding, Base32RoundTripsAndReadsWhatPeopleType) {
  // RFC 4648's test vectors, without padding.
  EXPECT_EQ(to_base32(text_bytes("foobar")), "MZXW6YTBOI");
  EXPECT_EQ(to_base32(text_bytes("f")), "MY");
  EXPECT_EQ(from_base32("mzxw 6ytb oi"), text_bytes("foobar"));
  EXPECT_EQ(from_base32("MZXW6YTBOI======"), text_bytes("foobar"));
  // The digit 1 isn't in the alphabet, and one such character refuses the whole text.
  EXPECT_EQ(from_base32("MZ1W"), std::nullopt);
  const Bytes secret = random_bytes(kTotpSecretBytes);
  // 32 letters of five bits are 160 bits, exactly 20 bytes, so this secret leaves no spare bits.
  EXPECT_EQ(to_base32(secret).size(), 32u);
  EXPECT_EQ(from_base32(to_base32(secret)), secret);
}

TEST(ServerEncoding, Base64IsStrict) {
  EXPECT_EQ(from_base64(to_base64(text_bytes("any bytes"))), text_bytes("any bytes"));
  EXPECT_EQ(from_base64("YWJj"), text_bytes("abc"));
  // Three different reasons to refuse: missing padding, white space inside, and a foreign
  // character after a complete group.
  EXPECT_EQ(from_base64("YWJ"), std::nullopt);
  EXPECT_EQ(from_base64("YW Jj"), std::nullopt);
  EXPECT_EQ(from_base64("YWJj!"), std::nullopt);
}

TEST(ServerSecrets, TokensAreLongRandomAndKeptAsDigests) {
  const std::string token = new_token();
  // 256 bits at six bits a character take 42 full characters and one partly used.
  EXPECT_EQ(token.size(), 43u);
  EXPECT_NE(token, new_token());
  EXPECT_EQ(token_digest(token).size(), 64u);
  EXPECT_EQ(token_digest(token), token_digest(token));
  EXPECT_EQ(token.find_first_of("+/="), std::string::npos);
}

TEST(ServerSecrets, SixDigitCodesAndTheirSaltedDigests) {
  // A lost leading zero would show in about one code of ten, so a single draw could easily miss
  // it; fifty seldom do.
  for (int i = 0; i < 50; ++i) {
    const std::string code = new_six_digit_code();
    ASSERT_EQ(code.size(), 6u);
    ASSERT_EQ(code.find_first_not_of("0123456789"), std::string::npos);
  }
  const SaltedDigest first = digest_code("123456");
  const SaltedDigest second = digest_code("123456");
  EXPECT_NE(first.digest, second.digest);  // each with a salt of its own
  // The same code with the kept salt gives the same digest, which is how a typed code is
  // recognised.
  EXPECT_EQ(digest_code("123456", first.salt), first.digest);
  EXPECT_NE(digest_code("123457", first.salt), first.digest);
}

TEST(ServerSecrets, BackupCodesReadTheWayTheyAreTyped) {
  const auto codes = new_backup_codes();
  ASSERT_EQ(codes.size(), 10u);
  for (const auto& code : codes) {
    // Twelve characters and two dashes.
    EXPECT_EQ(code.size(), 14u) << code;
    EXPECT_EQ(code[4], '-');
    EXPECT_TRUE(normalized_backup_code(code).has_value()) << code;
  }
  const struct {
    const char* typed;
    std::optional<std::string> read;
  } cases[] = {
      {"ABCD-EFGH-JKMN", "ABCDEFGHJKMN"},
      {"abcd efgh jkmn", "ABCDEFGHJKMN"},
      {"O1IL-0000-0000", "011100000000"},  // letters mistaken for digits
      {"ABCD-EFGH-JKM", std::nullopt},     // one short
      {"ABCD-EFGH-JKMNP", std::nullopt},   // one long
      {"ABCD-EFGH-JKMU", std::nullopt},    // U is not in the alphabet
      {"123456", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(normalized_backup_code(c.typed), c.read) << c.typed;
  // The user's id is part of what is digested, so equal codes of two users differ.
  EXPECT_NE(backup_code_digest(1, "ABCDEFGHJKMN"), backup_code_digest(2, "ABCDEFGHJKMN"));
}

TEST(ServerPasswords, KeepsArgon2idHashesThatVerifyOnlyTheSameKey) {
  ASSERT_TRUE(start_crypto());
  PasswordHasher hasher(2);
  const std::string hash = hasher.hash("login-key-of-ann");
  // Searching backwards from position 0 can match only at the start, so this is a test for the
  // prefix.
  EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u) << hash;
  EXPECT_NE(hash.find("m=65536"), std::string::npos) << hash;  // 64 MiB
  EXPECT_EQ(hash.find("login-key-of-ann"), std::string::npos);
  EXPECT_TRUE(hasher.verify(hash, "login-key-of-ann"));
  // A trailing space makes another key: nothing is trimmed before hashing.
  EXPECT_FALSE(hasher.verify(hash, "login-key-of-ann "));
  EXPECT_FALSE(hasher.verify("not a hash", "login-key-of-ann"));

  // A server started with less memory still verifies the hashes kept before.
  PasswordHasher lighter(2, 1);
  const std::string light = lighter.hash("login-key-of-ann");
  // The cost is written in KiB, so 1 MiB reads 1024; the comma keeps longer numbers such as 10240
  // from matching.
  EXPECT_NE(light.find("m=1024,"), std::string::npos) << light;
  // Checked in both directions, because the cost comes from the stored hash and not from the
  // hasher that verifies it.
  EXPECT_TRUE(lighter.verify(hash, "login-key-of-ann"));
  EXPECT_TRUE(hasher.verify(light, "login-key-of-ann"));
}

}  // namespace
}  // namespace security

// A burst of sign-ins needs no token, so the hashes running at once must
// stay inside the memory budget however many processors the server has.
TEST(ServerPasswords, HashesAtOnceStayInsideTheMemoryBudget) {
  const int processors = security::usable_processors();
  struct Case {
    int memory_mib;
    int most;
  };
  // `most` is what the budget allows: 192 / 64 is 3, and 192 / 19 is 10, using 190 MiB. For 1 MiB
  // the budget would hold 192 hashes, so the processors are named as the limit.
  for (const Case& c : {Case{64, 3}, Case{19, 10}, Case{192, 1}, Case{4096, 1}, Case{1, processors}}) {
    const int at_once = security::hashes_at_once(c.memory_mib);
    EXPECT_EQ(at_once, std::min(c.most, processors)) << c.memory_mib << " MiB";
    // One hash must be able to run even when it alone is larger than the budget, as at 4096 MiB,
    // so the bound is the larger of the two.
    EXPECT_LE(at_once * c.memory_mib, std::max(security::kHashMemoryBudgetMiB, c.memory_mib));
  }
}
