#include "spreadsheet/workbook_to_csv.hpp"

#include <gtest/gtest.h>

#include "testing/workbook_writer.hpp"

namespace {

using testing_support::Bytes;
using testing_support::TestCell;
using testing_support::TestSheet;
using testing_support::TestWorkbook;
using Kind = TestCell::Kind;

std::string csv_of(const Bytes& bytes) {
  auto csv = spreadsheet::workbook_to_csv(bytes);
  return csv ? *csv : "failed: " + csv.error();
}

TEST(WorkbookToCsvSmoke, XlsxConverts) {
  TestWorkbook book{{{"Sheet1", {{"A1", Kind::Number, 3}, {"B1", Kind::Text, 0, "hi"}}}}};
  EXPECT_EQ(csv_of(testing_support::write_xlsx(book)), "3,hi\n");
  EXPECT_EQ(csv_of(testing_support::write_xlsb(book)), "3,hi\n");
  EXPECT_EQ(csv_of(testing_support::write_xls(book)), "3,hi\n");
  EXPECT_EQ(csv_of(testing_support::write_ods(book)), "3,hi\n");
}

}  // namespace
