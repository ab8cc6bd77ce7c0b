// Reading the company-file header, the key check and the locked text.
#include <gtest/gtest.h>

#include <openssl/sha.h>

#include <fstream>

#include "cipher/header.hpp"
#include "cipher/keys.hpp"
#include "cipher/locked.hpp"
#include "company/connect.hpp"
#include "testing/test_app.hpp"

namespace {

namespace fs = std::filesystem;

// Builds a valid slot: the JSON, a newline, the SHA-256 of the JSON alone as 64 lowercase hex
// digits, then NULs up to the slot size. Each byte gives two digits, high half first: 0xA7 becomes
// "a7". JSON too long for the slot would be cut by the resize.
std::string slot_bytes(const std::string& json) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(json.data()), json.size(), digest);
  std::string out = json + "\n";
  static const char* digits = "0123456789abcdef";
  for (unsigned char byte : digest) out += std::string{digits[byte >> 4], digits[byte & 15]};
  out.resize(cipher::kSlotSize, '\0');
  return out;
}

// Each replace puts in as many bytes as it takes out, so slot 1 stays at byte 2080; a slot passed
// in must therefore be exactly kSlotSize long. An empty one leaves its place zeroed.
fs::path write_header(const fs::path& path, const std::string& slot0, const std::string& slot1 = {}) {
  std::string bytes(cipher::kHeaderSize, '\0');
  bytes.replace(0, cipher::kHeaderLineSize, cipher::kHeaderLine);
  if (!slot0.empty()) bytes.replace(64, cipher::kSlotSize, slot0);
  if (!slot1.empty()) bytes.replace(2080, cipher::kSlotSize, slot1);
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST(CompanyHeader, ReadsTheNewerValidSlotAndRefusesDamage) {
  const fs::path folder = testing_support::make_temp_dir("header");
  using Kind = cipher::HeaderRead::Kind;
  EXPECT_EQ(cipher::read_company_header(folder / "missing").kind, Kind::Missing);
  const std::string one = R"({"generation":1,"unlock":{"key_id":"k1","check":"c","holders":[{"kind":"password","label":null,"salt":"s","wrapped":"w"}]}})";
  const std::string two = R"({"generation":2,"unlock":{"key_id":"k2","check":"c","holders":[],"sync":"ref"}})";
  // Both slots are valid, so generation 2 wins over generation 1.
  auto read = cipher::read_company_header(write_header(folder / "a", slot_bytes(one), slot_bytes(two)));
  ASSERT_EQ(read.kind, Kind::Header);
  EXPECT_EQ(read.unlock.key_id, "k2");
  EXPECT_EQ(read.unlock.sync, "ref");

  std::string damaged = slot_bytes(two);
  // Changes a letter inside the JSON after its digest was made, so the two no longer agree.
  damaged[5] = 'X';
  read = cipher::read_company_header(write_header(folder / "b", slot_bytes(one), damaged));
  EXPECT_EQ(read.unlock.key_id, "k1") << "a damaged slot falls back to the other";
  EXPECT_EQ(read.unlock.holders.at(0).kind, "password");

  // The digest is right here, so it is the content that gets refused: key_id is there twice.
  const std::string repeated = R"({"generation":1,"unlock":{"key_id":"a","key_id":"b","check":"c"}})";
  EXPECT_EQ(cipher::read_company_header(write_header(folder / "c", slot_bytes(repeated))).kind, Kind::NotCompanyFile);
  EXPECT_EQ(cipher::read_company_header(write_header(folder / "d", "")).kind, Kind::NotCompanyFile);
}

TEST(CompanyHeader, AFileWhoseKeyIsNotHereIsLockedUntilTheKeyIsCached) {
  testing_support::TestApp app;
  cipher::Key key{};
  key.fill(7);
  const std::string check = cipher::make_key_check(key);
  EXPECT_TRUE(cipher::key_matches_check(key, check));
  cipher::Key other{};
  EXPECT_FALSE(cipher::key_matches_check(other, check));
  EXPECT_FALSE(cipher::key_matches_check(key, "not base64!"));

  // The raw string is closed and reopened around the check, which is only known at run time. The
  // holder has no label, and the locked text must report that as null.
  const std::string slot =
      R"({"generation":1,"unlock":{"key_id":"kid","check":")" + check + R"(","holders":[{"kind":"recovery","salt":"s","wrapped":"w"}]}})";
  const fs::path file = write_header(app.root() / "wendrosil.db", slot_bytes(slot));
  auto options = company::company_connect_options(file);
  ASSERT_FALSE(options);
  // Compared as exact text, so the order of the keys counts. The holder's salt and wrapped key
  // don't appear in it.
  EXPECT_EQ(options.error(),
            "[locked] " + nlohmann::ordered_json({{"path", file.string()}, {"name", "Wendrosil"},
                                                  {"holders", {{{"kind", "recovery"}, {"label", nullptr}}}},
                                                  {"shared", false}, {"ask_each_time", false}})
                              .dump());
  cipher::remember_company_key("kid", key);
  // The file is a header with no database behind it, so the options depend on the header and the
  // cached key alone.
  EXPECT_TRUE(company::company_connect_options(file));
  // The cache outlives the test's own objects; emptying it keeps the key from later tests.
  cipher::forget_company_keys();
}

}  // namespace
