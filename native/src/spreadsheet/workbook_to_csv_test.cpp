#include "spreadsheet/workbook_to_csv.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <tuple>

#include "spreadsheet/workbook.hpp"
#include "testing/spreadsheet_fixtures.hpp"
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

// What every file that no reader opens gives, whatever the reader's reason.
const std::string kNotDetected = "failed: Couldn't read that spreadsheet: Cannot detect file format";

struct Format {
  const char* name;
  std::function<Bytes(const TestWorkbook&)> write;
};

const Format kFormats[] = {
    {"xlsx", [](const TestWorkbook& book) { return testing_support::write_xlsx(book); }},
    {"xlsm", [](const TestWorkbook& book) { return testing_support::write_xlsx(book, {.macro_enabled = true}); }},
    {"xlsb", [](const TestWorkbook& book) { return testing_support::write_xlsb(book); }},
    {"xls", [](const TestWorkbook& book) { return testing_support::write_xls(book); }},
    {"ods", [](const TestWorkbook& book) { return testing_support::write_ods(book); }},
};

TEST(WorkbookToCsvTest, EveryCellKindOfEveryFormatIsWrittenByTheSameRules) {
  // The sheet with the kinds comes after an empty one and before another.
  for (const auto& format : kFormats)
    EXPECT_EQ(csv_of(format.write(testing_support::every_kind_workbook())), testing_support::kEveryKindCsv)
        << format.name;
}

TEST(WorkbookToCsvTest, TheFirstSheetWithCellsIsTheOneWritten) {
  TestWorkbook book{{{"Empty"}, {"Hidden", {{"C3", Kind::Number, 1}, {"D4", Kind::Text, 0, "x"}}, true},
                     {"Later", {{"A1", Kind::Number, 9}}}}};
  for (const auto& format : kFormats) EXPECT_EQ(csv_of(format.write(book)), "1,\n,x\n") << format.name;
}

TEST(WorkbookToCsvTest, AWorkbookWithoutCellsIsEmpty) {
  for (const auto& format : kFormats) {
    EXPECT_EQ(csv_of(format.write({{{"One"}, {"Two"}}})), "failed: That spreadsheet is empty.") << format.name;
    EXPECT_EQ(csv_of(format.write({})), "failed: That spreadsheet is empty.") << format.name;
  }
}

TEST(WorkbookToCsvTest, The1904DateSystemGivesTheSameDates) {
  // 1904-01-01 is serial 0 there and 1462 in the 1900 system.
  TestWorkbook book{{{"S", {{"A1", Kind::Date, 0, "1904-01-01"}, {"B1", Kind::Date, 43830, "2024-01-01"},
                            {"C1", Kind::Number, 7}}}}};
  book.date1904 = true;
  for (const auto& format : kFormats) EXPECT_EQ(csv_of(format.write(book)), "1904-01-01,2024-01-01,7\n") << format.name;
}

TEST(WorkbookToCsvTest, BytesOfNoWorkbookCannotBeDetected) {
  const std::string text = "Date,Amount\n2024-01-01,5\n";
  EXPECT_EQ(csv_of(Bytes(text.begin(), text.end())), kNotDetected);
  EXPECT_EQ(csv_of({}), kNotDetected);
  // A zip that is some other kind of package.
  EXPECT_EQ(csv_of(testing_support::make_zip({{"word/document.xml", "<document/>"}})), kNotDetected);
  // The compound-file signature and nothing more.
  EXPECT_EQ(csv_of({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}), kNotDetected);
}

// ---- xlsx ------------------------------------------------------------------

TEST(XlsxReaderTest, CellsAndRowsWithoutReferencesAndPrefixedNamesReadTheSame) {
  const auto book = testing_support::every_kind_workbook();
  EXPECT_EQ(csv_of(testing_support::write_xlsx(book, {.with_cell_refs = false})), testing_support::kEveryKindCsv);
  EXPECT_EQ(csv_of(testing_support::write_xlsx(book, {.prefix = "x:"})), testing_support::kEveryKindCsv);
}

TEST(XlsxReaderTest, IsoDatesEscapedCharactersAndInlineRuns) {
  TestWorkbook book{{{"S",
                      {{"A1", Kind::IsoDateTime, 0, "2024-03-05T10:00:00"},
                       {"B1", Kind::InlineText, 0, std::string("a\0b", 3)},
                       {"C1", Kind::Text, 0, "cr\rhere"},
                       {"D1", Kind::Text, 0, "_x0041_ stays"}}}}};
  // "_x0041_" typed by a user is kept by the writer as "_x005F_x0041_".
  book.sheets[0].cells[3].text = "_x005F_x0041_ stays";
  EXPECT_EQ(csv_of(testing_support::write_xlsx(book)), "2024-03-05,ab,\"cr\rhere\",_x0041_ stays\n");
}

TEST(XlsxReaderTest, CellsThatCannotBeReadNameTheirPlace) {
  const std::string open = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
  const std::string close = "</sheetData></worksheet>";
  const std::string strings =
      "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>one</t></si></sst>";
  const std::pair<std::string, std::string> cases[] = {
      {"<row r=\"2\"><c r=\"B2\" t=\"s\"><v>1</v></c></row>",
       "Couldn't read sheet “Sheet1”: Its cell B2 holds a shared string number that can't be read (“1”)."},
      {"<row r=\"1\"><c r=\"C1\"><v>abc</v></c></row>",
       "Couldn't read sheet “Sheet1”: Its cell C1 holds a number that can't be read (“abc”)."},
      {"<row r=\"1\"><c r=\"1A\"><v>1</v></c></row>",
       "Couldn't read sheet “Sheet1”: It has a cell at “1A”, which isn't a cell reference."},
      {"<row r=\"0\"><c><v>1</v></c></row>",
       "Couldn't read sheet “Sheet1”: It has a row numbered “0”, which isn't a row number."},
      {"<row r=\"1\"><c r=\"A1\"><v>1</v></c>",
       "Couldn't read sheet “Sheet1”: Its part xl/worksheets/sheet1.xml isn't well-formed XML (it ends in the middle "
       "of an element)."},
      {"<!DOCTYPE x [<!ENTITY a \"b\">]><row/>",
       "Couldn't read sheet “Sheet1”: It declares a document type, which workbooks never do."},
  };
  for (const auto& [rows, failure] : cases)
    EXPECT_EQ(csv_of(testing_support::xlsx_with_sheet_xml(open + rows + (rows.ends_with("</c>") ? "" : close), strings)),
              "failed: " + failure)
        << rows;
  // Formatting alone makes no cell; a cell without a reference follows the one before.
  EXPECT_EQ(csv_of(testing_support::xlsx_with_sheet_xml(
                open + "<row r=\"3\"><c r=\"B3\" s=\"1\"/><c r=\"C3\" t=\"s\"><v>0</v></c><c><v>5</v></c></row>" + close,
                strings)),
            "one,5\n");
}

TEST(XlsxReaderTest, AnEmptyValueIsAnEmptyCell) {
  const std::string strings =
      "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>one</t></si></sst>";
  // Shared string and number cells written with an empty <v/>: neither widens
  // the range (D1) nor fills a row (row 3) on its own.
  const std::string rows =
      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v/></c><c r=\"C1\"><v>5</v></c>"
      "<c r=\"D1\" t=\"s\"><v/></c></row>"
      "<row r=\"2\"><c r=\"A2\"><v></v></c><c r=\"C2\"><v>7</v></c></row>"
      "<row r=\"3\"><c r=\"A3\" t=\"s\"><v></v></c></row>";
  EXPECT_EQ(csv_of(testing_support::xlsx_with_sheet_xml(
                "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" + rows +
                    "</sheetData></worksheet>",
                strings)),
            "one,,5\n,,7\n");
}

TEST(XlsxReaderTest, ARowLargerThanCanBeReadWholeIsRefused) {
  std::string row = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + std::string(17 << 20, 'x') + "</t></is></c></row>";
  EXPECT_EQ(csv_of(testing_support::xlsx_with_sheet_xml(
                "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" + row +
                "</sheetData></worksheet>")),
            "failed: Couldn't read sheet “Sheet1”: Its part xl/worksheets/sheet1.xml has a row or tag larger than 16 MB, "
            "more than can be read.");
}

// A sheet of every row the format has, a few columns wide, converts whole.
TEST(XlsxReaderTest, ADenseSheetOfAMillionRowsConverts) {
  constexpr int kRows = 1'048'576;
  auto next = std::make_shared<int>(0);
  auto rows = [next]() -> std::string {
    if (*next > kRows) return "";
    if (*next == 0) {
      ++*next;
      return "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    }
    std::string chunk;
    for (int i = 0; i < 4096 && *next <= kRows; ++i, ++*next) {
      const std::string r = std::to_string(*next);
      chunk += "<row r=\"" + r + "\"><c r=\"A" + r + "\"><v>" + r + "</v></c><c r=\"B" + r + "\"><v>0.5</v></c><c r=\"C" + r +
               "\" t=\"inlineStr\"><is><t>n" + r + "</t></is></c></row>";
    }
    if (*next > kRows) chunk += "</sheetData></worksheet>";
    return chunk;
  };
  const std::string relationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  Bytes book = testing_support::make_zip(
      {{"xl/workbook.xml", "<workbook xmlns:r=\"" + relationships +
                               "\"><sheets><sheet name=\"Big\" r:id=\"rId1\"/></sheets></workbook>"},
       {"xl/_rels/workbook.xml.rels",
        "<Relationships><Relationship Id=\"rId1\" Type=\"" + relationships +
            "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
       {"xl/worksheets/sheet1.xml", "", rows}});
  auto csv = spreadsheet::workbook_to_csv(book);
  ASSERT_TRUE(csv) << csv.error();
  EXPECT_TRUE(csv->starts_with("1,0.5,n1\n2,0.5,n2\n"));
  EXPECT_TRUE(csv->ends_with("1048576,0.5,n1048576\n"));
  EXPECT_EQ(std::count(csv->begin(), csv->end(), '\n'), kRows);
}

// ---- xls -------------------------------------------------------------------

TestWorkbook wide_strings() {
  TestSheet sheet{"Ünïcode"};
  std::string long_latin;
  for (int i = 0; i < 40; ++i) long_latin += "Lorem ipsum dolor ";
  sheet.cells = {{"A1", Kind::Text, 0, "Ελληνικά κείμενα"},
                 {"A2", Kind::RichText, 0, "文字の列と runs"},
                 {"A3", Kind::Text, 0, long_latin},
                 {"A4", Kind::RichText, 0, "plain then 𝄞 clef"},
                 {"A5", Kind::FormulaText, 0, "Ωmega result"},
                 {"A6", Kind::Integer, 7},
                 {"B6", Kind::Integer, 8},
                 {"C6", Kind::Integer, -9},
                 {"D6", Kind::Number, 12.34}};
  return {{sheet}};
}

TEST(XlsReaderTest, SharedStringsSplitAnywhereAcrossContinueRecordsReadWhole) {
  const std::string expected = csv_of(testing_support::write_xlsx(wide_strings()));
  ASSERT_FALSE(expected.starts_with("failed")) << expected;
  for (std::size_t limit : {8224u, 64u, 21u, 13u, 9u})
    EXPECT_EQ(csv_of(testing_support::write_xls(wide_strings(), {.record_limit = limit})), expected) << limit;
}

TEST(XlsReaderTest, LargeSectorsMiniStreamsAndExtraAllocationSectorsAllRead) {
  const auto book = testing_support::every_kind_workbook();
  // 4096-byte sectors; a stream big enough for regular sectors; one so big its
  // allocation table needs more than the header's 109 sector numbers.
  const testing_support::XlsOptions cases[] = {{.sector_shift = 12},
                                              {.stream_padding = 10'000},
                                              {.sector_shift = 12, .stream_padding = 10'000},
                                              {.stream_padding = 8 << 20}};
  for (const auto& options : cases)
    EXPECT_EQ(csv_of(testing_support::write_xls(book, options)), testing_support::kEveryKindCsv)
        << options.sector_shift << " " << options.stream_padding;
}

TEST(XlsReaderTest, WorkbooksItCannotOpenAreRefusedForTheirReason) {
  const Bytes records = testing_support::write_biff8(testing_support::every_kind_workbook());
  auto cfb_of = [](std::u16string name, Bytes bytes) { return testing_support::make_cfb({{std::move(name), std::move(bytes)}}); };
  Bytes cut_short = testing_support::write_xls({});
  cut_short.resize(300);
  Bytes protected_records = records;
  // A FILEPASS record right after the first BOF.
  protected_records.insert(protected_records.begin() + 20, {0x2F, 0x00, 0x02, 0x00, 0x00, 0x00});
  // An Excel 5 workbook saved under the later stream name: a BIFF5 BOF.
  Bytes biff5 = records;
  biff5[4] = 0x00;
  biff5[5] = 0x05;
  const std::string protected_text = std::string("failed: ") + spreadsheet::kProtectedText;
  const std::string excel5_text = std::string("failed: ") + spreadsheet::kExcel5Text;
  // The file's reason; what the conversion answers (the user can act on a
  // password or an old format, not on damage).
  const std::tuple<Bytes, std::string, std::string> cases[] = {
      {cfb_of(u"EncryptedPackage", Bytes(5000, 1)), "It is protected with a password.", protected_text},
      {cfb_of(u"Workbook", protected_records), "It is protected with a password.", protected_text},
      {cfb_of(u"Book", Bytes(100, 0)), "It is an Excel 5 workbook, a format too old to be read here.", excel5_text},
      {cfb_of(u"Workbook", biff5), "It is an Excel 5 workbook, a format too old to be read here.", excel5_text},
      {cfb_of(u"WordDocument", Bytes(100, 0)), "It holds no workbook.", kNotDetected},
      {cfb_of(u"Workbook", Bytes(100, 0)), "Its workbook stream isn't in the Excel 97-2003 format.", kNotDetected},
      {cut_short, "Its header is cut short.", kNotDetected},
  };
  for (const auto& [bytes, problem, answer] : cases) {
    EXPECT_EQ(spreadsheet::open_xls(bytes).problem, problem);
    EXPECT_EQ(csv_of(bytes), answer) << problem;
  }
}

TEST(WorkbookToCsvTest, AFormulaSavedWithoutItsValueNamesItsCellAndTheWayOut) {
  // Its neighbours read; the missing value would read as a blank.
  TestWorkbook book{{{"Empty"},
                     {"Trial Balance",
                      {{"A1", Kind::Text, 0, "Checking"}, {"B1", Kind::FormulaNumber, 5}, {"A2", Kind::Text, 0, "Sales"},
                       {"C2", Kind::FormulaNoValue}}}}};
  const std::string expected =
      "failed: Cell C2 of sheet “Trial Balance” holds a formula saved without its value; open the file in its "
      "spreadsheet program and save it again (or paste the values over the formulas), then choose it again.";
  EXPECT_EQ(csv_of(testing_support::write_xlsx(book)), expected);
  EXPECT_EQ(csv_of(testing_support::write_ods(book)), expected);
}

// ---- ods -------------------------------------------------------------------

TEST(OdsReaderTest, RepeatsTimesTextsAndTrailingRowsRead) {
  TestWorkbook book{{{"S",
                      {{"A1", Kind::Duration, 0, "PT12H30M"},
                       {"B1", Kind::IsoDateTime, 0, "2024-03-05T10:00:00"},
                       {"C1", Kind::Text, 0, "a  b\tc   d"},
                       {"A2", Kind::Number, 5},
                       {"B2", Kind::Number, 5},
                       {"C2", Kind::Number, 5},
                       {"A3", Kind::Number, 5},
                       {"B3", Kind::Number, 5},
                       {"C3", Kind::Number, 5},
                       {"A5", Kind::Text, 0, "after"}},
                      false,
                      1'048'000}}};
  const std::string expected = "PT12H30M,2024-03-05,a  b\tc   d\n5,5,5\n5,5,5\n,,\nafter,,\n";
  EXPECT_EQ(csv_of(testing_support::write_ods(book)), expected);
  EXPECT_EQ(csv_of(testing_support::write_ods(book, {.repeat_equal_cells = false})), expected);
}

TEST(OdsReaderTest, APasswordProtectedSpreadsheetIsRefused) {
  Bytes bytes = testing_support::make_zip(
      {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", nullptr, true},
       {"content.xml", "not xml: encrypted"},
       {"META-INF/manifest.xml",
        "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\"><manifest:file-entry "
        "manifest:full-path=\"content.xml\"><manifest:encryption-data/></manifest:file-entry></manifest:manifest>"}});
  EXPECT_EQ(spreadsheet::open_ods(bytes).problem, "It is protected with a password.");
  EXPECT_EQ(csv_of(bytes), std::string("failed: ") + spreadsheet::kProtectedText);
}

// The committed fixtures, made by scripts/make-spreadsheet-fixtures.sh: each
// converts, or answers one sentence, and the hostile ones do so without
// taking the machine.
TEST(WorkbookToCsvTest, EveryFixtureGivesItsCsvOrOneSentence) {
  const std::string every_kind = testing_support::kEveryKindCsv;
  const std::pair<const char*, std::string> cases[] = {
      {"every-kind.xlsx", every_kind},
      {"every-kind.xlsm", every_kind},
      {"every-kind.xlsb", every_kind},
      {"every-kind.xls", every_kind},
      {"every-kind.ods", every_kind},
      {"every-kind-split.xls", every_kind},
      {"out-of-order.xls", every_kind},
      {"bank-statement.xlsx", testing_support::kBankStatementCsv},
      {"bank-statement.xls", testing_support::kBankStatementCsv},
      {"empty.xlsx", "failed: That spreadsheet is empty."},
      {"unreadable-first-sheet.xlsx",
       "failed: Couldn't read sheet “First”: Its part xl/worksheets/sheet1.xml is missing."},
      {"not-a-workbook.txt", kNotDetected},
      {"zip-bomb.xlsx", "failed: Couldn't read sheet “Sheet1”: It unpacks to more than 1024 MB, more than can be read."},
      {"entity-bomb.xlsx", kNotDetected},
      {"corners.xlsx",
       "failed: Couldn't read sheet “Sheet1”: Its cells span 1,048,576 rows by 16,384 columns (17,179,869,184 cells), "
       "more than the 10,000,000 that can be read."},
      {"repeated-cells.ods",
       "failed: Couldn't read sheet “Sheet1”: It holds more than 10,000,000 cells, more than can be read."},
      {"deep-nesting.ods", "deep\n"},
      {"fat-loop.xls", kNotDetected},
      {"truncated.xls", kNotDetected},
  };
  for (const auto& [file, expected] : cases)
    EXPECT_EQ(csv_of(testing_support::read_spreadsheet_fixture(file)), expected) << file;
  // The hostile ones that don't open are refused by the guard meant for them.
  using testing_support::read_spreadsheet_fixture;
  EXPECT_EQ(spreadsheet::open_xlsx(read_spreadsheet_fixture("entity-bomb.xlsx")).problem,
            "It declares a document type, which workbooks never do.");
  EXPECT_EQ(spreadsheet::open_xls(read_spreadsheet_fixture("fat-loop.xls")).problem, "Its directory is damaged.");
  EXPECT_EQ(spreadsheet::open_xls(read_spreadsheet_fixture("truncated.xls")).problem,
            "A stream in it reaches past the end of the file.");
}

}  // namespace
