// Writing the company-file header: its exact layout, the slots taking turns,
// the refusals, and a shared company's lock box and file key.
#include "cipher/header.hpp"

#include <gtest/gtest.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <cctype>
#include <fstream>
#include <sstream>

#include "testing/temp_home.hpp"

namespace header_test {

namespace fs = std::filesystem;
using Kind = cipher::HeaderRead::Kind;

// A file that can't be opened reads as an empty string, not as an error, so the tests that care
// whether a file exists ask fs::exists as well.
std::string file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Replaces whatever the file held. The temporary stream is closed at the end of the statement, so
// the next line can already read the bytes back.
void put_bytes(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// High four bits first, so a byte 0xAF becomes "af". The digits must stay lower case: the reader
// refuses the same digest in upper case.
std::string digest_hex(const std::string& text) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char byte : digest) out += std::string{digits[byte >> 4], digits[byte & 15]};
  return out;
}

// A slot as another writer might have left it: the JSON, a line feed, the
// digest given (the JSON's own by default), zeros.
std::string raw_slot(const std::string& json, std::optional<std::string> digest = std::nullopt) {
  // The digest covers the JSON alone, not the line feed after it. With 64 digest characters the
  // JSON may take up to 1951 bytes (1951 + 1 + 64 = 2016); a longer one would lose the end of its
  // digest in the resize.
  std::string slot = json + "\n" + digest.value_or(digest_hex(json));
  slot.resize(cipher::kSlotSize, '\0');
  return slot;
}

fs::path header_file(const fs::path& path, const std::string& slot0, const std::string& slot1) {
  std::string bytes(cipher::kHeaderSize, '\0');
  bytes.replace(0, cipher::kHeaderLineSize, cipher::kHeaderLine);
  // Each replacement must be exactly as long as the bytes it replaces, or everything after it
  // shifts. Slot 0 covers offsets 64 to 2079 and slot 1 covers 2080 to 4095.
  bytes.replace(64, cipher::kSlotSize, slot0);
  bytes.replace(2080, cipher::kSlotSize, slot1);
  put_bytes(path, bytes);
  return path;
}

// The key id is pasted in unescaped, so it must hold no quote or backslash.
std::string slot_json(int generation, const std::string& key_id) {
  return R"({"generation":)" + std::to_string(generation) + R"(,"unlock":{"key_id":")" + key_id +
         R"(","check":"c","holders":[]}})";
}

// One holder has a label and the other has none, so a single lock box covers both the string and
// the null form in the JSON. The sync reference stays unset, which must leave its key out
// altogether.
cipher::Unlock sample_unlock() {
  cipher::Unlock unlock;
  unlock.key_id = "Kid9";
  unlock.check = "chk";
  unlock.holders.push_back({"account", "ann@example.com", "c2FsdA==", "d3JhcA=="});
  unlock.holders.push_back({"recovery", std::nullopt, "c2FsdDI=", "d3JhcDI="});
  return unlock;
}

TEST(HeaderWriting, AFreshHeaderIsLaidOutByteForByte) {
  const fs::path folder = testing_support::make_temp_dir("header-write");
  const fs::path path = folder / "Books.wendrosil";
  ASSERT_TRUE(cipher::write_company_header(path, sample_unlock()));
  const std::string bytes = file_bytes(path);
  ASSERT_EQ(bytes.size(), 4096u);
  EXPECT_EQ(bytes.substr(0, 23), "Wendrosil company file\n");
  // The first line takes 23 bytes, and 41 zeros bring slot 0 to offset 64.
  EXPECT_EQ(bytes.substr(23, 41), std::string(41, '\0'));
  const std::string json =
      R"({"generation":1,"unlock":{"key_id":"Kid9","check":"chk","holders":[)"
      R"({"kind":"account","label":"ann@example.com","salt":"c2FsdA==","wrapped":"d3JhcA=="},)"
      R"({"kind":"recovery","label":null,"salt":"c2FsdDI=","wrapped":"d3JhcDI="}]}})";
  // Comparing the whole slot also pins the line feed, the digest and the zero padding, not just
  // the JSON.
  EXPECT_EQ(bytes.substr(64, cipher::kSlotSize), raw_slot(json)) << "compact JSON, no sync key, label null";
  // A new file fills slot 0 alone. The zeros in slot 1 don't read as a lock box, so the reader
  // below must settle on slot 0.
  EXPECT_EQ(bytes.substr(2080), std::string(2016, '\0'));
  auto read = cipher::read_company_header(path);
  ASSERT_EQ(read.kind, Kind::Header);
  EXPECT_EQ(read.unlock.holders.at(0).label, "ann@example.com");

  // An existing file is never written over.
  put_bytes(folder / "taken", "mine");
  // The refusal carries the system's own text for a file that exists, and the check of the content
  // below shows that it wasn't emptied on the way.
  auto again = cipher::write_company_header(folder / "taken", sample_unlock());
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "Couldn't write " + (folder / "taken").string() + ": File exists");
  EXPECT_EQ(file_bytes(folder / "taken"), "mine");
}

TEST(HeaderWriting, ALockBoxThatDoesntFitIsRefusedAndNothingIsWritten) {
  const fs::path folder = testing_support::make_temp_dir("header-full");
  cipher::Unlock unlock = sample_unlock();
  while (unlock.holders.size() < 40) unlock.holders.push_back(unlock.holders.front());
  const std::string full = "Too many passwords for this company file's header.";
  // Each added holder takes more than 80 bytes of JSON, so the 39 account holders alone need over
  // 3100 bytes where 1951 fit.
  auto encoded = cipher::encode_lock_box({1, unlock});
  ASSERT_FALSE(encoded);
  EXPECT_EQ(encoded.error(), full);
  auto written = cipher::write_company_header(folder / "new", unlock);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), full);
  // The size has to be judged before a file is left at the path: not even an empty one may remain.
  EXPECT_FALSE(fs::exists(folder / "new"));

  ASSERT_TRUE(cipher::write_company_header(folder / "old", sample_unlock()));
  const std::string before = file_bytes(folder / "old");
  auto updated = cipher::update_header_slot(folder / "old", unlock);
  ASSERT_FALSE(updated);
  EXPECT_EQ(updated.error(), full);
  // An update that doesn't fit must leave both slots as they were, so the old passwords go on
  // working.
  EXPECT_EQ(file_bytes(folder / "old"), before);
}

// A rewrite goes to the slot that isn't current first, with the next
// generation; once that is on the disk the previous slot gets the same lock
// box, so the holders it had no longer open the file. The first line and the
// database image stay as they were.
TEST(HeaderWriting, RewritesGoToTheOtherSlotThenReplaceThePreviousOneAndLeaveTheRestAlone) {
  const fs::path folder = testing_support::make_temp_dir("header-update");
  const fs::path path = folder / "Books.wendrosil";
  ASSERT_TRUE(cipher::write_company_header(path, sample_unlock()));
  put_bytes(folder / "image", "the database image");
  {
    std::ofstream(path, std::ios::binary | std::ios::app) << file_bytes(folder / "image");
  }
  // Round 2 starts with generation 1 in slot 0 and an empty slot 1; rounds 3 and 4 start with the
  // same generation in both slots. Either way the next generation equals the round number.
  for (int round = 2; round <= 4; ++round) {
    cipher::Unlock unlock = sample_unlock();
    // A new key id in each round tells the new lock box from the one before, so a slot that was
    // left alone can't pass.
    unlock.key_id = "Kid" + std::to_string(round);
    const std::string before = file_bytes(path);
    ASSERT_TRUE(cipher::update_header_slot(path, unlock));
    const std::string after = file_bytes(path);
    cipher::HeaderBytes bytes{};
    // copy_n doesn't look at the string's length; the file must hold at least the 4096 header
    // bytes, as it does here with the image behind them.
    std::copy_n(after.begin(), bytes.size(), bytes.begin());
    for (int index = 0; index < 2; ++index) {
      auto slot = cipher::read_slot(bytes, index);
      ASSERT_TRUE(slot) << "slot " << index;
      EXPECT_EQ(slot->first.key_id, unlock.key_id) << "slot " << index;
      // Both slots end with the same generation, not with consecutive ones: the second write
      // repeats the first.
      EXPECT_EQ(slot->second, static_cast<std::uint64_t>(round)) << "slot " << index;
    }
    EXPECT_EQ(after.substr(0, 64), before.substr(0, 64));
    EXPECT_EQ(after.substr(4096), "the database image");
  }
}

TEST(HeaderWriting, UpdatingRefusesPlainFilesAndStartsOverOnADamagedHeader) {
  const fs::path folder = testing_support::make_temp_dir("header-refuse");
  const fs::path plain = folder / "plain.wendrosil";
  // The explicit length 16 keeps the zero byte that ends the SQLite magic. The file is 5016 bytes
  // long, more than a header, so it is refused for how it starts and not for its size.
  put_bytes(plain, std::string("SQLite format 3\0", 16) + std::string(5000, 'x'));
  auto refused = cipher::update_header_slot(plain, sample_unlock());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), plain.string() + " isn't an encrypted company file.");

  const fs::path short_file = folder / "short";
  // The right first line but 27 bytes in all, so the slots aren't there to be read.
  put_bytes(short_file, std::string(cipher::kHeaderLine) + "tail");
  auto too_short = cipher::update_header_slot(short_file, sample_unlock());
  ASSERT_FALSE(too_short);
  EXPECT_TRUE(too_short.error().starts_with("Couldn't update " + short_file.string() + ": ")) << too_short.error();
  auto missing = cipher::update_header_slot(folder / "missing", sample_unlock());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Couldn't update " + (folder / "missing").string() + ": No such file or directory");
  // Updating must not create the file it was asked to change.
  EXPECT_FALSE(fs::exists(folder / "missing"));

  // Both digests have the right length and alphabet but don't belong to their JSON, so neither
  // slot counts, whatever its generation says.
  const fs::path damaged = header_file(folder / "damaged", raw_slot(slot_json(7, "a"), std::string(64, '0')),
                                       raw_slot(slot_json(8, "b"), std::string(64, '1')));
  EXPECT_EQ(cipher::read_company_header(damaged).kind, Kind::NotCompanyFile);
  // The first line is enough for an update to go ahead, even though the reader has just refused
  // the same file.
  ASSERT_TRUE(cipher::update_header_slot(damaged, sample_unlock()));
  cipher::HeaderBytes bytes{};
  const std::string after = file_bytes(damaged);
  std::copy_n(after.begin(), bytes.size(), bytes.begin());
  for (int index = 0; index < 2; ++index) {
    auto slot = cipher::read_slot(bytes, index);
    ASSERT_TRUE(slot) << "slot " << index << ": both damaged slots are written again";
    // Generations in damaged slots are ignored: numbering restarts at 1 and doesn't go on from 8
    // to 9.
    EXPECT_EQ(slot->second, 1u);
  }
  EXPECT_EQ(cipher::read_company_header(damaged).kind, Kind::Header);
}

TEST(HeaderReading, ChoosesTheCurrentSlotAndJudgesEachSlotStrictly) {
  const fs::path folder = testing_support::make_temp_dir("header-read");
  std::string upper_digest = digest_hex(slot_json(9, "up"));
  // The cast to unsigned char is needed because toupper is undefined for negative values. Digits
  // stay as they are, so the digest differs in the case of its letters alone.
  for (char& c : upper_digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The longest JSON text that fits: its line feed at index 1951, its digest
  // filling the slot to the last byte.
  const std::string longest_id(1951 - slot_json(9, "").size(), 'k');
  const std::string longest = raw_slot(slot_json(9, longest_id));
  ASSERT_EQ(longest.find('\n'), 1951u);
  // The slot's last byte is the digest's last character, which shows that no zero padding is left
  // and that raw_slot cut nothing off.
  ASSERT_EQ(longest.back(), digest_hex(slot_json(9, longest_id)).back());
  // An empty key_id means that neither slot may be accepted; otherwise it names the lock box that
  // must win. Where a slot with the higher generation is refused, the other one wins: in the
  // upper-case case, generation 1 beats 9.
  struct Case {
    std::string name, slot0, slot1;
    std::optional<std::string> key_id;
  } cases[] = {
      {"equal generations", raw_slot(slot_json(3, "zero")), raw_slot(slot_json(3, "one")), "one"},
      {"older slot 1", raw_slot(slot_json(5, "zero")), raw_slot(slot_json(4, "one")), "zero"},
      {"upper-case digest", raw_slot(slot_json(9, "up"), upper_digest), raw_slot(slot_json(1, "one")), "one"},
      {"line feed at 1951", longest, raw_slot(slot_json(1, "one")), longest_id},
      {"an extra key", raw_slot(R"({"generation":2,"extra":1,"unlock":{"key_id":"x","check":"c","more":[]}})"),
       std::string(2016, '\0'), "x"},
      {"no holders key", raw_slot(R"({"generation":2,"unlock":{"key_id":"h","check":"c"}})"), std::string(2016, '\0'),
       "h"},
      {"no key_id", raw_slot(R"({"generation":2,"unlock":{"check":"c"}})"), std::string(2016, '\0'), std::nullopt},
  };
  for (const auto& c : cases) {
    // Each case overwrites the same file in full, so nothing carries over from the one before.
    auto read = cipher::read_company_header(header_file(folder / "case", c.slot0, c.slot1));
    if (!c.key_id) {
      EXPECT_EQ(read.kind, Kind::NotCompanyFile) << c.name;
      continue;
    }
    ASSERT_EQ(read.kind, Kind::Header) << c.name;
    EXPECT_EQ(read.unlock.key_id, *c.key_id) << c.name;
  }

  // The 16 magic bytes by themselves are enough to be taken for a plain database; no full header
  // is needed.
  put_bytes(folder / "magic", std::string("SQLite format 3\0", 16));
  EXPECT_EQ(cipher::read_company_header(folder / "magic").kind, Kind::Plain);
  // The right first line, cut one byte short of the 4096 a header needs.
  put_bytes(folder / "short", (std::string(cipher::kHeaderLine) + std::string(4095, '\0')).substr(0, 4095));
  EXPECT_EQ(cipher::read_company_header(folder / "short").kind, Kind::NotCompanyFile);
}

TEST(SharedCompanyFile, ItsKeyIsHkdfOfTheSyncKeyAndItsLockBoxHasNoHolders) {
  cipher::Key sync_key;
  // The largest value is 31 * 3 = 93, so no byte wraps around.
  for (std::size_t i = 0; i < sync_key.size(); ++i) sync_key[i] = static_cast<std::uint8_t>(i * 3);
  const cipher::Key file_key = cipher::shared_file_key(sync_key);

  // RFC 5869 by hand: no salt is a salt of 32 zero bytes; one block of output.
  unsigned char zeros[32] = {};
  unsigned char prk[32];
  unsigned int length = 0;
  // The extract step: the salt is the HMAC key and the sync key is the message, which is easy to
  // swap by mistake.
  HMAC(EVP_sha256(), zeros, sizeof zeros, sync_key.data(), sync_key.size(), prk, &length);
  // The expand step's message is the info text, here without the line feed that ends the header's
  // first line, then the block counter 1. One SHA-256 block gives the 32 bytes needed, so there is
  // no second round.
  const std::string block = "Wendrosil company file" + std::string(1, '\x01');
  unsigned char okm[32];
  HMAC(EVP_sha256(), prk, sizeof prk, reinterpret_cast<const unsigned char*>(block.data()), block.size(), okm, &length);
  EXPECT_TRUE(std::equal(okm, okm + 32, file_key.data()));

  const cipher::Unlock unlock = cipher::shared_unlock("ref-42", file_key);
  EXPECT_EQ(unlock.key_id, "shared ref-42");
  EXPECT_TRUE(unlock.holders.empty());
  EXPECT_EQ(unlock.sync, "ref-42");
  // A check value is sealed under a random nonce and differs each time, so it can't be compared
  // with a fixed text; it has to be opened with the key.
  EXPECT_TRUE(cipher::key_matches_check(file_key, unlock.check));
  auto encoded = cipher::encode_lock_box({1, unlock});
  ASSERT_TRUE(encoded);
  // The empty holder list is still written out, and the sync reference follows it.
  EXPECT_NE(encoded->find(R"("holders":[],"sync":"ref-42"})"), std::string::npos);

  // The first bytes are 0, 3, 6 and 9, two digits each with the leading zero kept.
  EXPECT_EQ(std::string(cipher::hex_lower(sync_key).c_str()).substr(0, 8), "00030609");
  EXPECT_EQ(cipher::hex_lower(sync_key).size(), 64u);
}

}  // namespace header_test
