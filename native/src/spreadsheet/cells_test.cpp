/*
 * Checks the field texts of numbers, dates and strings one by one, then builds small sheets and
 * compares their whole CSV text, including quoting, replaced cells and the size limits. Most sheet
 * tests go through a helper that turns a failure into text, so results and refusals are compared
 * in the same way.
 */
#include "spreadsheet/cells.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "spreadsheet/limits.hpp"

namespace {

using spreadsheet::SheetCells;

TEST(CellFieldsTest, NumbersHaveNoExponentAndNoPointWhenWhole) {
  // Among these, 0.1 + 0.2 needs 17 digits to read back as the same value, and 1e20 has to be
  // written out in full.
  const std::pair<double, const char*> cases[] = {
      {3.0, "3"},
      {2.5, "2.5"},
      {-4, "-4"},
      {0.0000001, "0.0000001"},
      {1e20, "100000000000000000000"},
      {0.1 + 0.2, "0.30000000000000004"},
      {-0.0, "0"},
      {1234567.125, "1234567.125"},
      {std::numeric_limits<double>::quiet_NaN(), ""},
      {std::numeric_limits<double>::infinity(), ""},
  };
  for (auto [value, field] : cases) EXPECT_EQ(spreadsheet::number_field(value), field) << value;
}

TEST(CellFieldsTest, DateSerialsCountFromDecember30th1899) {
  // 1900 was no leap year, so serial 60 is 28 February and 61 is 1 March. The two values beside
  // -693,960 lie on either side of the start of year 0, where the sign begins to take a place of
  // the year.
  const std::pair<double, const char*> cases[] = {
      {45292.75, "2024-01-01"}, {61, "1900-03-01"},   {60, "1900-02-28"}, {0.5, "1899-12-30"},
      {-0.5, "1899-12-29"},     {36585, "2000-02-29"}, {2958465, "9999-12-31"},
      {std::numeric_limits<double>::quiet_NaN(), "1899-12-30"},
      {-693959, "0000-01-01"},  // the proleptic calendar goes on before year 1
      {-693960, "-001-12-31"},
      {1e12, ""},               // no date at all
  };
  for (auto [serial, field] : cases) EXPECT_EQ(spreadsheet::date_field(serial), field) << serial;
}

TEST(CellFieldsTest, TextsLoseNulsAndSurroundingWhiteSpace) {
  // Texts with NULs are given with their length, since a plain literal would end at the first one.
  // The wide spaces take several bytes each in UTF-8, so trimming single bytes would not remove
  // them.
  const std::pair<std::string, const char*> cases[] = {
      {"  Acme, Inc.  ", "Acme, Inc."},
      {std::string("a\0b", 3), "ab"},
      {std::string("\0 x \0", 5), "x"},
      {"\t\r\n x \v\f", "x"},
      {"\u00A0\u3000x\u2003\u2029", "x"},  // no-break, ideographic, em space, paragraph separator
      {"a  b", "a  b"},
  };
  for (const auto& [text, field] : cases) EXPECT_EQ(spreadsheet::text_field(text), field) << text;
  EXPECT_EQ(spreadsheet::iso_date_field("2024-03-05T10:00:00"), "2024-03-05");
  EXPECT_EQ(spreadsheet::iso_date_field("2024-03-05"), "2024-03-05");
}

std::string csv(SheetCells& cells) {
  auto text = cells.to_csv();
  return text ? *text : "failed: " + text.error();
}

TEST(SheetCellsTest, TheRangeStartsAtTheFirstUsedRowAndColumn) {
  SheetCells cells;
  ASSERT_TRUE(cells.put(2, 2, "c3"));
  ASSERT_TRUE(cells.put(3, 3, "d4"));
  // Rows and columns 0 and 1 hold nothing and are left out, so the cell at (2, 2) becomes the
  // first field.
  EXPECT_EQ(csv(cells), "c3,\n,d4\n");
}

TEST(SheetCellsTest, EveryRowIsAsWideAsTheRangeAndEndsInALineFeed) {
  SheetCells one_column;
  for (int row = 0; row < 3; ++row) ASSERT_TRUE(one_column.put(row, 0, std::to_string(row)));
  EXPECT_EQ(csv(one_column), "0\n1\n2\n");

  SheetCells gap;
  // The third cell is added after a lower row, so to_csv has to sort here.
  ASSERT_TRUE(gap.put(0, 0, "a"));
  ASSERT_TRUE(gap.put(2, 2, "c"));
  ASSERT_TRUE(gap.put(0, 1, ""));  // a cell with an empty field still counts
  EXPECT_EQ(csv(gap), "a,,\n,,\n,,c\n");
}

TEST(SheetCellsTest, FieldsAreQuotedOnlyForCommasQuotesAndLineBreaks) {
  // Leading zeros, an equals sign, a minus and single quotes pass through unchanged; none of them
  // calls for quoting.
  const std::pair<const char*, const char*> cases[] = {
      {"Acme, Inc.", "\"Acme, Inc.\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\rhere", "\"cr\rhere\""},
      {"007", "007"},
      {"=1+1", "=1+1"},
      {"-5", "-5"},
      {"'quoted'", "'quoted'"},
  };
  for (auto [field, written] : cases) {
    SheetCells cells;
    ASSERT_TRUE(cells.put(0, 0, field));
    EXPECT_EQ(csv(cells), std::string(written) + "\n") << field;
  }
}

TEST(SheetCellsTest, ALaterCellAtTheSamePlaceReplacesTheEarlierOne) {
  spreadsheet::FieldTexts shared(1024);
  ASSERT_TRUE(shared.add("shared"));
  SheetCells cells(&shared);
  // Both cells at (1, 1) are added around one in an earlier row. The list must be sorted, and the
  // sort must keep "first" before "second" for the right one to stay.
  ASSERT_TRUE(cells.put(1, 1, "first"));
  ASSERT_TRUE(cells.put(0, 0, "a1"));
  ASSERT_TRUE(cells.put(1, 1, "second"));
  ASSERT_TRUE(cells.put_shared(0, 1, 0));
  EXPECT_EQ(csv(cells), "a1,shared\n,second\n");
}

TEST(SheetCellsTest, ARangeOfMoreThanTenMillionCellsIsRefusedWithItsSize) {
  SheetCells corners;
  // Both puts succeed, as two cells are well under the limit; only to_csv sees how far apart they
  // are.
  ASSERT_TRUE(corners.put(0, 0, "A1"));
  ASSERT_TRUE(corners.put(1'048'575, 16'383, "XFD1048576"));
  EXPECT_EQ(csv(corners),
            "failed: Its cells span 1,048,576 rows by 16,384 columns (17,179,869,184 cells), more than the 10,000,000 "
            "that can be read.");

  SheetCells exactly;  // 10,000,000 cells is the most that is written
  ASSERT_TRUE(exactly.put(0, 0, "x"));
  ASSERT_TRUE(exactly.put(9'999'999, 0, "y"));
  auto text = exactly.to_csv();
  ASSERT_TRUE(text) << text.error();
  // One line feed for each of the 10,000,000 rows, plus "x" and "y".
  EXPECT_EQ(text->size(), 10'000'002u);
}

TEST(SheetCellsTest, RepeatedBlocksStopAtTheCellLimitBeforeTakingMemory) {
  SheetCells cells;
  // Each side alone is under the limit; the product, over 17 billion, is not. The refusal leaves
  // the sheet empty and still usable, as the next block shows.
  EXPECT_EQ(cells.put_block(0, 1'048'576, 0, 16'384, "x").error(),
            "It holds more than 10,000,000 cells, more than can be read.");
  EXPECT_TRUE(cells.empty());
  ASSERT_TRUE(cells.put_block(0, 2, 1, 2, "r"));
  EXPECT_EQ(csv(cells), "r,r\nr,r\n");
}

TEST(SheetCellsTest, TextBeyondWhatCanBeWrittenIsRefused) {
  SheetCells cells;
  // One byte more than half the limit: the first text fits, and the second is refused by put
  // itself, before any CSV is written.
  const std::string big(spreadsheet::kMaxCsvBytes / 2 + 1, 'x');
  ASSERT_TRUE(cells.put(0, 0, big));
  EXPECT_EQ(cells.put(1, 0, big).error(), "Its cells come to more than 128 MB of text.");
}

}  // namespace
