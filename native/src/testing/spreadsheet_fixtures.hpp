#pragma once
// The spreadsheet fixtures: workbooks of every format with every cell kind, the
// situations of each failure text, and hostile files (a zip bomb, an entity
// bomb, cells at both far corners, a looping allocation table, a cut-short
// file). scripts/make-spreadsheet-fixtures.sh writes them to
// native/src/spreadsheet/testdata/, where the tests, the browser tests and the
// fuzz targets' seed corpora take them from.
#include <functional>
#include <string>
#include <vector>

#include "testing/workbook_writer.hpp"

namespace testing_support {

struct SpreadsheetFixture {
  std::string file_name;
  std::function<Bytes()> make;
};

const std::vector<SpreadsheetFixture>& spreadsheet_fixtures();

// The workbook with every cell kind, and its CSV (the same for every format).
TestWorkbook every_kind_workbook();
extern const char* const kEveryKindCsv;

// A bank statement as a workbook, and the same statement as CSV text.
TestWorkbook bank_statement_workbook();
extern const char* const kBankStatementCsv;

// A product list of a service, a non-inventory and an inventory item.
TestWorkbook product_list_workbook();

// An xlsx package around one sheet's XML (and shared strings, when given).
Bytes xlsx_with_sheet_xml(const std::string& sheet_xml, const std::string& shared_strings_xml = "");

// The folder the fixtures are kept in.
std::string spreadsheet_testdata_folder();
Bytes read_spreadsheet_fixture(const std::string& file_name);

}  // namespace testing_support
