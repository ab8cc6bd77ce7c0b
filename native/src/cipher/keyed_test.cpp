// Keyed encryption, key checks, strict base64 and the random source.
#include "cipher/keyed.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "testing/random_source.hpp"

namespace keyed_test {

using cipher::Key;

// Bytes count up from the start value, so 100 gives 100 to 131. Different starts give different
// keys, and the same start always rebuilds the same key.
Key numbered_key(std::uint8_t start) {
  Key key;
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(start + i);
  return key;
}

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// The fixed text a key check seals, read back through a check.
std::string key_check_text(const Key& key) {
  // Both optionals are dereferenced unchecked: a check just made with this key must decode and
  // open with it. If either step fails, the test has no defined outcome.
  auto opened = cipher::open_with_key(key, *cipher::base64_decode(cipher::make_key_check(key)));
  return std::string(opened->begin(), opened->end());
}

TEST(KeyedEncryption, SealsWithAFreshNonceAndOpensOnlyWithItsKeyAndIntactBytes) {
  const Key key = numbered_key(1);
  const Key payload = numbered_key(100);
  const auto first = cipher::seal_with_key(key, std::span(payload.data(), payload.size()));
  const auto second = cipher::seal_with_key(key, std::span(payload.data(), payload.size()));
  // The 32-byte payload grows by 24 bytes of nonce and 16 of tag to 72, which base64 turns into 72
  // / 3 * 4 = 96 characters without padding.
  EXPECT_EQ(first.size(), 72u) << "a sealed key";
  EXPECT_EQ(cipher::base64_encode(first).size(), 96u);
  EXPECT_NE(first, second) << "every seal takes a fresh nonce";
  for (const auto& sealed : {first, second}) {
    auto opened = cipher::open_with_key(key, sealed);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(std::equal(opened->begin(), opened->end(), payload.data(), payload.data() + payload.size()));
  }
  // One flipped bit at each position is enough: bytes 0 to 23 are the nonce, and the remaining 48
  // are ciphertext and tag.
  for (std::size_t at = 0; at < first.size(); ++at) {  // nonce, ciphertext and tag alike
    auto damaged = first;
    damaged[at] ^= 0x01;
    EXPECT_FALSE(cipher::open_with_key(key, damaged)) << "byte " << at;
  }
  EXPECT_FALSE(cipher::open_with_key(numbered_key(2), first)) << "another key";

  // An empty plaintext is a valid value: it seals to the bare 40-byte overhead and opens to a
  // present but empty result, which callers must tell apart from none.
  const auto empty = cipher::seal_with_key(key, std::string_view());
  ASSERT_EQ(empty.size(), 40u);
  auto opened_empty = cipher::open_with_key(key, empty);
  ASSERT_TRUE(opened_empty);
  EXPECT_TRUE(opened_empty->empty());
  for (std::size_t size = 0; size < 40; ++size)
    EXPECT_FALSE(cipher::open_with_key(key, std::span(empty.data(), size))) << size << " bytes";
}

TEST(KeyedEncryption, TheNonceComesFromTheRandomSource) {
  std::vector<std::uint8_t> known(24);
  // The source is given the bytes 7 to 30, exactly one nonce's worth, and the seal must carry them
  // unchanged at its front.
  std::iota(known.begin(), known.end(), std::uint8_t{7});
  testing_support::ScopedRandomSource source(known);
  const auto sealed = cipher::seal_with_key(numbered_key(1), std::string_view("tax id"));
  EXPECT_EQ(std::vector<std::uint8_t>(sealed.begin(), sealed.begin() + 24), known);
}

TEST(KeyedEncryption, TheSystemSourceFillsBuffersLongerThanOneCallTakes) {
  std::vector<std::uint8_t> buffer(1000, 0);  // more than one getentropy call takes
  cipher::random_bytes(buffer);
  // The last 256 of the 1000 bytes are counted. Random data holds about one zero among them, so a
  // limit of 32 doesn't trip by chance, while a tail left unfilled after three calls of 256 would
  // show 232.
  EXPECT_LT(std::count(buffer.begin() + 744, buffer.end(), 0), 32) << "the last call filled its bytes too";
}

TEST(KeyCheck, ProvesTheKeyAndNothingElse) {
  const Key key = numbered_key(1);
  const std::string check = cipher::make_key_check(key);
  const std::string again = cipher::make_key_check(key);
  // The 22-byte text seals to 62 bytes, and 62 bytes take 21 groups of four base64 characters, the
  // last one padded.
  EXPECT_EQ(check.size(), 84u);
  EXPECT_EQ(cipher::base64_decode(check)->size(), 62u);
  EXPECT_NE(check, again);
  EXPECT_TRUE(cipher::key_matches_check(key, check));
  EXPECT_TRUE(cipher::key_matches_check(key, again));

  const std::string text = key_check_text(key);
  ASSERT_EQ(text.size(), 22u);
  auto sealed_text = [&](std::string_view plain) { return cipher::base64_encode(cipher::seal_with_key(key, plain)); };
  // The 80-character cut is still well-formed base64, of 60 bytes, so it has to fail at the tag.
  // The last three entries are sealed with the right key and open properly, so only the comparison
  // with the whole text can refuse them.
  const std::string refused[] = {
      "",
      "not base64!",
      check.substr(0, 80),                            // cut short
      cipher::make_key_check(numbered_key(2)),        // another key's
      sealed_text(text.substr(0, 21)),                // the same beginning, shorter
      sealed_text(text + "!"),                        // the same beginning, longer
      sealed_text("Some other 22-byte txt"),
  };
  for (const auto& candidate : refused) EXPECT_FALSE(cipher::key_matches_check(key, candidate)) << candidate;
}

TEST(StrictBase64, ReadsOnlyTheStandardPaddedForm) {
  struct Case {
    std::string text;
    std::optional<std::string> bytes;
  } cases[] = {
      {"", ""},
      {"QQ==", "A"},
      {"QUI=", "AB"},
      {"QUJD", "ABC"},
      {"+/+/", "\xfb\xff\xbf"},
      {"QQ", std::nullopt},       // padding left out
      {"QQ=", std::nullopt},
      {"QR==", std::nullopt},     // stray bits in the last character
      {" QQ==", std::nullopt},
      {"QQ==\n", std::nullopt},
      {"QU I=", std::nullopt},
      {"-_-_", std::nullopt},     // the URL alphabet
      {"QQ==QQ==", std::nullopt},
  };
  // In "QR==" the R stands for 010001, whose low four bits belong to no byte and must be zero, as
  // they are in the Q of "QQ==". Accepted texts must also encode back to themselves, so each value
  // has one spelling.
  for (const auto& c : cases) {
    auto decoded = cipher::base64_decode(c.text);
    ASSERT_EQ(decoded.has_value(), c.bytes.has_value()) << "\"" << c.text << "\"";
    if (decoded) {
      EXPECT_EQ(std::string(decoded->begin(), decoded->end()), *c.bytes);
      EXPECT_EQ(cipher::base64_encode(bytes_of(*c.bytes)), c.text);
    }
  }
}

}  // namespace keyed_test
