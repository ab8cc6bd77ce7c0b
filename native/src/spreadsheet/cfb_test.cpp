#include "spreadsheet/cfb.hpp"

#include <gtest/gtest.h>

#include "spreadsheet/byte_reader.hpp"
#include "spreadsheet/workbook.hpp"
#include "spreadsheet/workbook_to_csv.hpp"
#include "testing/spreadsheet_fixtures.hpp"
#include "testing/workbook_writer.hpp"

namespace {

using spreadsheet::cfb_entry_name;
using spreadsheet::cfb_name_order;
using spreadsheet::kNoEntry;
using testing_support::Bytes;

Bytes entry_with_name(std::u16string_view name, std::uint16_t length) {
  Bytes entry(spreadsheet::kEntrySize, 0);
  for (std::size_t i = 0; i < name.size() && i < 32; ++i) {
    entry[2 * i] = static_cast<std::uint8_t>(name[i]);
    entry[2 * i + 1] = static_cast<std::uint8_t>(name[i] >> 8);
  }
  entry[64] = static_cast<std::uint8_t>(length);
  entry[65] = static_cast<std::uint8_t>(length >> 8);
  return entry;
}

TEST(CfbNameTest, TheNameIsItsStoredLengthLessTheEndingZeroAtMost31Units) {
  const std::u16string long_name(32, u'x');
  const std::tuple<std::u16string, std::uint16_t, std::u16string> cases[] = {
      {u"Workbook", 18, u"Workbook"},
      {u"Workbook", 3, u""},           // below 4: no name
      {u"Workbook", 0, u""},
      {u"Workbook", 5, u"W"},          // 5 / 2 - 1 units
      {long_name, 64, std::u16string(31, u'x')},
      {long_name, 400, std::u16string(31, u'x')},  // a length past the field
  };
  for (const auto& [name, length, expected] : cases)
    EXPECT_EQ(cfb_entry_name(entry_with_name(name, length)), expected) << length;
}

TEST(CfbNameTest, NamesOrderByLengthThenByUpperCasedUnits) {
  using std::strong_ordering;
  const std::tuple<std::u16string, std::u16string, strong_ordering> cases[] = {
      {u"Z", u"AA", strong_ordering::less},                    // shorter first, whatever it holds
      {u"Workbook", u"\x05SummaryInformation", strong_ordering::less},
      {u"workbook", u"WORKBOOK", strong_ordering::equal},      // ASCII letters fold
      {u"a", u"B", strong_ordering::less},
      {u"_", u"a", strong_ordering::greater},                  // "_" (95) after "A" (65)
      {u"\u00e4", u"\u00c4", strong_ordering::equal},          // ä and Ä
      {u"\u00b5", u"\u039c", strong_ordering::equal},          // micro sign: its upper case is Greek Mu
      {u"\u00aa", u"\u00ba", strong_ordering::less},           // no upper case: as they are
      {u"\u00df", u"\u1e9e", strong_ordering::less},           // ß upper-cases to two letters: stays ß
      {u"\u1f80", u"\u1f88", strong_ordering::less},           // both upper-case to two characters: unchanged
      {u"\u00ff", u"\u0178", strong_ordering::equal},          // ÿ and Ÿ
      {u"\xd800", u"\xd801", strong_ordering::less},           // surrogates as they are
  };
  for (const auto& [a, b, order] : cases) {
    EXPECT_EQ(cfb_name_order(a, b), order) << static_cast<int>(a[0]) << " " << static_cast<int>(b[0]);
    EXPECT_EQ(cfb_name_order(b, a), 0 <=> (cfb_name_order(a, b) <=> 0)) << static_cast<int>(a[0]);
  }
}

// ---- the directory repair ------------------------------------------------------

struct Entry {
  std::u16string name;
  std::uint8_t type;
  std::uint8_t colour;
  std::uint32_t left, right, child;
};

Entry entry_at(const Bytes& bytes, std::uint32_t id) {
  auto layout = spreadsheet::read_cfb_layout(bytes);
  EXPECT_TRUE(layout);
  auto entry = std::span(bytes).subspan(layout->entries.at(id), spreadsheet::kEntrySize);
  return {cfb_entry_name(entry), entry[spreadsheet::kEntryType], entry[spreadsheet::kEntryColour],
          spreadsheet::le32(&entry[spreadsheet::kEntryLeft]), spreadsheet::le32(&entry[spreadsheet::kEntryRight]),
          spreadsheet::le32(&entry[spreadsheet::kEntryChild])};
}

void set_entry(Bytes& bytes, std::uint32_t id, std::uint8_t type, std::uint32_t left, std::uint32_t right,
               std::uint32_t child) {
  const std::size_t at = spreadsheet::read_cfb_layout(bytes)->entries.at(id);
  bytes[at + spreadsheet::kEntryType] = type;
  bytes[at + spreadsheet::kEntryColour] = 0;
  for (auto [field, value] : {std::pair{spreadsheet::kEntryLeft, left}, std::pair{spreadsheet::kEntryRight, right},
                              std::pair{spreadsheet::kEntryChild, child}})
    for (int i = 0; i < 4; ++i) bytes[at + field + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The members of each storage, as the repair leaves them: a chain from the
// storage's child through right siblings, in name order, all black, no left.
void expect_chain(const Bytes& repaired, std::uint32_t storage, const std::vector<std::u16string>& names) {
  std::uint32_t id = entry_at(repaired, storage).child;
  for (const auto& name : names) {
    ASSERT_NE(id, kNoEntry);
    const Entry member = entry_at(repaired, id);
    EXPECT_EQ(member.name, name);
    EXPECT_EQ(member.colour, 1);
    EXPECT_EQ(member.left, kNoEntry);
    id = member.right;
  }
  EXPECT_EQ(id, kNoEntry);
}

TEST(CfbRepairTest, EveryStoragesMembersBecomeAChainInNameOrder) {
  // Root: Workbook, Storage, Beta; the storage holds "zz", "a", "Y" - each tree
  // linked out of order.
  Bytes bytes = testing_support::make_cfb({{u"Workbook", Bytes(10, 1)},
                                           {u"Storage", {}},
                                           {u"Beta", Bytes(10, 2)},
                                           {u"zz", Bytes(10, 3)},
                                           {u"a", Bytes(10, 4)},
                                           {u"Y", Bytes(10, 5)}});
  set_entry(bytes, 0, spreadsheet::kRootStorage, kNoEntry, kNoEntry, 3);
  set_entry(bytes, 3, spreadsheet::kStream, 1, kNoEntry, kNoEntry);  // Beta, with Workbook to its left
  set_entry(bytes, 1, spreadsheet::kStream, 2, kNoEntry, kNoEntry);  // Workbook, with Storage to its left
  set_entry(bytes, 2, spreadsheet::kStorage, kNoEntry, kNoEntry, 6);
  set_entry(bytes, 6, spreadsheet::kStream, kNoEntry, 4, kNoEntry);  // Y, then zz, then a
  set_entry(bytes, 4, spreadsheet::kStream, kNoEntry, 5, kNoEntry);
  set_entry(bytes, 5, spreadsheet::kStream, kNoEntry, kNoEntry, kNoEntry);

  auto file = spreadsheet::CompoundFile::open(bytes);
  ASSERT_TRUE(file);
  EXPECT_FALSE(file->find_stream(u"Workbook"));  // hidden by the order

  auto repaired = spreadsheet::repair_cfb_directory(bytes);
  ASSERT_TRUE(repaired);
  expect_chain(*repaired, 0, {u"Beta", u"Storage", u"Workbook"});
  expect_chain(*repaired, 2, {u"a", u"Y", u"zz"});
  auto reopened = spreadsheet::CompoundFile::open(*repaired);
  ASSERT_TRUE(reopened);
  auto workbook = reopened->find_stream(u"Workbook");
  ASSERT_TRUE(workbook);
  EXPECT_EQ(*reopened->read_stream(*workbook), Bytes(10, 1));
  // The caller's bytes are as they were.
  EXPECT_EQ(entry_at(bytes, 0).child, 3u);
}

TEST(CfbRepairTest, AnXlsWithItsDirectoryOutOfOrderConvertsAfterTheRepair) {
  const Bytes bytes = testing_support::read_spreadsheet_fixture("out-of-order.xls");
  EXPECT_EQ(spreadsheet::open_xls(bytes).problem, "It holds no workbook.");
  auto csv = spreadsheet::workbook_to_csv(bytes);
  ASSERT_TRUE(csv) << csv.error();
  EXPECT_EQ(*csv, testing_support::kEveryKindCsv);
}

TEST(CfbRepairTest, TheRepairGivesUpRatherThanReadOutsideTheBytes) {
  const Bytes good = testing_support::write_xls(testing_support::every_kind_workbook(), {.scramble_directory = true});
  auto patched = [&](std::size_t at, std::uint32_t value) {
    Bytes bytes = good;
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    return bytes;
  };
  const std::size_t root = spreadsheet::read_cfb_layout(good)->entries[0];
  const std::pair<Bytes, std::string> cases[] = {
      {patched(root + spreadsheet::kEntryChild, 1000), "It holds no workbook."},      // an entry past the directory
      {patched(76, 0x00FFFFFF), "Its allocation table lies outside the file."},      // a FAT sector past the end
      {patched(68, 0x00FFFFFF), "Its allocation table lies outside the file."},      // a DIFAT sector past the end
      {patched(48, 0x00FFFFFF), "Its directory is damaged."},                        // the directory past the end
      {patched(30, 8), "Its sector size can't be read."},                            // a sector size it doesn't take
  };
  for (const auto& [bytes, problem] : cases) {
    EXPECT_FALSE(spreadsheet::repair_cfb_directory(bytes)) << problem;
    EXPECT_EQ(spreadsheet::open_xls(bytes).problem, problem);
    EXPECT_EQ(spreadsheet::workbook_to_csv(bytes).error(), "Couldn't read that spreadsheet: Cannot detect file format");
  }
  EXPECT_FALSE(spreadsheet::repair_cfb_directory(Bytes(good.begin(), good.begin() + 511)));
  Bytes not_compound = good;
  not_compound[0] = 0;
  EXPECT_FALSE(spreadsheet::repair_cfb_directory(not_compound));
}

TEST(CfbRepairTest, ADirectoryOfNoEntriesIsLeftAsItIs) {
  Bytes bytes = testing_support::write_xls(testing_support::every_kind_workbook());
  for (int i = 0; i < 4; ++i) bytes[48 + i] = i ? 0xFF : 0xFE;  // end of chain: no directory
  auto repaired = spreadsheet::repair_cfb_directory(bytes);
  ASSERT_TRUE(repaired);
  EXPECT_EQ(*repaired, bytes);
}

// ---- reading streams ---------------------------------------------------------------

TEST(CompoundFileTest, ALoopingOrShortChainIsDamageNotAHang) {
  Bytes bytes = testing_support::write_xls(testing_support::every_kind_workbook(), {.stream_padding = 10'000});
  auto file = spreadsheet::CompoundFile::open(bytes);
  ASSERT_TRUE(file);
  auto workbook = file->find_stream(u"Workbook");
  ASSERT_TRUE(workbook);
  ASSERT_TRUE(file->read_stream(*workbook));

  // The workbook stream's first sector leads back to itself.
  auto layout = spreadsheet::read_cfb_layout(bytes);
  const std::size_t entry = layout->entries[*workbook];
  const std::uint32_t first = spreadsheet::le32(&bytes[entry + spreadsheet::kEntryStart]);
  const std::size_t fat_entry = (std::size_t{spreadsheet::le32(&bytes[76])} + 1) * 512 + 4 * first;
  Bytes looping = bytes;
  for (int i = 0; i < 4; ++i) looping[fat_entry + i] = static_cast<std::uint8_t>(first >> (8 * i));
  EXPECT_EQ(spreadsheet::open_xls(looping).problem, "A chain of sectors in it is damaged.");
  // The stream claims more than its chain holds.
  Bytes claiming = bytes;
  claiming[entry + spreadsheet::kEntrySize64 + 3] = 0x7F;
  EXPECT_EQ(spreadsheet::open_xls(claiming).problem, "A stream in it is cut short.");
}

}  // namespace
