/*
 * Builds sample spreadsheets in memory, in three ways: cell lists that the format writers turn
 * into bytes, package XML written by hand for extreme shapes, and finished files that are damaged
 * afterwards. The table in spreadsheet_fixtures() pairs file names with functions, so the bytes
 * are made when an entry's function is called. One workbook goes through several writers, which
 * lets one CSV text describe the expected content for all of those formats.
 * read_spreadsheet_fixture() goes the other way: it loads a file already on disk and builds
 * nothing.
 */
#include "testing/spreadsheet_fixtures.hpp"

#include <algorithm>
#include <fstream>
#include <memory>
#include <iterator>
#include <stdexcept>

#include "spreadsheet/byte_reader.hpp"
#include "spreadsheet/cfb.hpp"
#include "testing/build_paths.hpp"

namespace testing_support {

using Kind = TestCell::Kind;

TestWorkbook every_kind_workbook() {
  TestSheet sheet{"Kinds"};
  // Date serials count days from 1899-12-30, with the time as the fraction: 61 is 1900-03-01,
  // 45292.75 is 18:00 on 2024-01-01, and -0.5 is noon on the day before the start. B6, C6 and the
  // whole of row 7 are left out on purpose, as gaps inside the used area. A cell changed here
  // needs the same change in kEveryKindCsv.
  sheet.cells = {
      {"A1", Kind::Number, 3.0},
      {"B1", Kind::Number, 2.5},
      {"C1", Kind::Integer, -4},
      {"D1", Kind::Number, 0.0000001},
      {"A2", Kind::Text, 0, "  Acme, Inc.  "},
      {"B2", Kind::Text, 0, "say \"hi\""},
      {"C2", Kind::InlineText, 0, "line one\nline two"},
      {"D2", Kind::RichText, 0, "Hello World"},
      {"A3", Kind::Boolean, 0, "", true},
      {"B3", Kind::Boolean, 0, "", false},
      {"C3", Kind::Error},
      {"D3", Kind::Date, 45292.75, "2024-01-01T18:00:00"},
      {"A4", Kind::Date, 61, "1900-03-01"},
      {"B4", Kind::Date, 0.5, "1899-12-30T12:00:00"},
      {"C4", Kind::Date, -0.5, "1899-12-29T12:00:00"},
      {"D4", Kind::CustomDate, 45292.5, "2024-01-01T12:00:00"},
      {"A5", Kind::CustomNumber, 1234.5},
      {"B5", Kind::FormulaNumber, 2},
      {"C5", Kind::FormulaText, 0, "  total "},
      {"D5", Kind::FormulaBoolean, 0, "", true},
      {"A6", Kind::FormulaError},
      {"D6", Kind::Text, 0, "end"},
      {"A8", Kind::Number, 1e20},
      {"B8", Kind::Number, -0.25},
  };
  // The CSV text holds the middle sheet alone, so a reader that matches it has to pass over the
  // empty first sheet and leave out the last one.
  return {{{"Empty first"}, sheet, {"Not read", {{"A1", Kind::Text, 0, "later"}}}}};
}

// Shows the conversions expected of a reader: outer blanks are trimmed, error cells become empty
// fields, dates lose their time of day, and 1e20 and 0.0000001 are written out without an
// exponent. The missing row 7 still gives a line of three commas, and short rows are filled up to
// four fields.
const char* const kEveryKindCsv =
    "3,2.5,-4,0.0000001\n"
    "\"Acme, Inc.\",\"say \"\"hi\"\"\",\"line one\nline two\",Hello World\n"
    "true,false,,2024-01-01\n"
    "1900-03-01,1899-12-30,1899-12-29,2024-01-01\n"
    "1234.5,2,total,true\n"
    ",,,end\n"
    ",,,\n"
    "100000000000000000000,-0.25,,\n";

TestWorkbook bank_statement_workbook() {
  TestSheet sheet{"Statement"};
  sheet.cells = {
      {"A1", Kind::Text, 0, "Date"},         {"B1", Kind::Text, 0, "Description"},
      {"C1", Kind::Text, 0, "Amount"},       {"D1", Kind::Text, 0, "Check"},
      {"A2", Kind::Date, 45296, "2024-01-05"}, {"B2", Kind::Text, 0, "Coffee Shop #12"},
      {"C2", Kind::Number, -4.5},            {"A3", Kind::Date, 45297, "2024-01-06"},
      {"B3", Kind::Text, 0, "Payroll, Inc."}, {"C3", Kind::Number, 1250},
      {"A4", Kind::Date, 45300, "2024-01-09"}, {"B4", Kind::Text, 0, "Check 1043"},
      {"C4", Kind::Number, -320.15},         {"D4", Kind::Integer, 1043},
  };
  return {{sheet}};
}

// As another application exports it: the products import tells the types apart.
TestWorkbook product_list_workbook() {
  TestSheet sheet{"Products"};
  sheet.cells = {
      {"A1", Kind::Text, 0, "Product/Service"}, {"B1", Kind::Text, 0, "Type"},
      {"C1", Kind::Text, 0, "Sales price"},     {"D1", Kind::Text, 0, "Income account"},
      {"A2", Kind::Text, 0, "Garden design"},   {"B2", Kind::Text, 0, "Service"},
      {"C2", Kind::Number, 120},                {"D2", Kind::Text, 0, "Sales"},
      {"A3", Kind::Text, 0, "Bird seed"},       {"B3", Kind::Text, 0, "Non-inventory"},
      {"C3", Kind::Number, 8.5},                {"D3", Kind::Text, 0, "Sales"},
      {"A4", Kind::Text, 0, "Cedar feeder"},    {"B4", Kind::Text, 0, "Inventory Part"},
      {"C4", Kind::Number, 25},                 {"D4", Kind::Text, 0, "Sales"},
  };
  return {{sheet}};
}

// The first two entries have no Check cell, yet their lines end in a comma so that they too have
// four fields. The comma in "Payroll, Inc." forces quotes around that name.
const char* const kBankStatementCsv =
    "Date,Description,Amount,Check\n"
    "2024-01-05,Coffee Shop #12,-4.5,\n"
    "2024-01-06,\"Payroll, Inc.\",1250,\n"
    "2024-01-09,Check 1043,-320.15,1043\n";

namespace {

// An xlsx package of one sheet, given as a part of its own.
Bytes xlsx_package(ZipPart sheet, const std::string& shared_strings_xml) {
  const std::string relationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  std::string rels =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Type=\"" + relationships + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>";
  // The relationship and the part are added under the same condition, here and below; with one of
  // them alone, the package would name a missing part or carry one that nothing refers to.
  if (!shared_strings_xml.empty())
    rels += "<Relationship Id=\"rId2\" Type=\"" + relationships + "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
  rels += "</Relationships>";
  std::vector<ZipPart> parts = {
      {"_rels/.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
       "Id=\"rId1\" Type=\"" + relationships + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
      {"xl/workbook.xml",
       "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"" + relationships +
           "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels", rels},
  };
  // Whatever name the caller gave is replaced, because relationship rId1 points at this path.
  sheet.name = "xl/worksheets/sheet1.xml";
  parts.push_back(std::move(sheet));
  if (!shared_strings_xml.empty()) parts.push_back({"xl/sharedStrings.xml", shared_strings_xml});
  return make_zip(parts);
}

}  // namespace

Bytes xlsx_with_sheet_xml(const std::string& sheet_xml, const std::string& shared_strings_xml) {
  return xlsx_package({"", sheet_xml}, shared_strings_xml);
}

namespace {

const char* const kSheetOpen = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
const char* const kSheetClose = "</sheetData></worksheet>";

// A sheet part of 1.5 GiB of blanks between its rows: about 1.5 MB packed.
Bytes zip_bomb() {
  // The count is held through a shared pointer so that copies of the callback continue one
  // sequence, and so that the lambda, whose own captures are constant, can advance it.
  auto pieces = std::make_shared<int>(0);
  const std::string blanks(1 << 20, ' ');
  return xlsx_package({"", "", [pieces, blanks]() -> std::string {
                         // Piece 0 opens the sheet with one real row, pieces 1 to 1536 are 1 MiB
                         // of blanks each, which makes the 1.5 GiB, and piece 1537 closes the XML.
                         // Later calls return an empty string. The sheet is well formed, so its
                         // size is the one thing a reader can object to.
                         const int piece = (*pieces)++;
                         if (piece == 0) return std::string(kSheetOpen) + "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
                         if (piece <= 1536) return blanks;
                         if (piece == 1537) return kSheetClose;
                         return "";
                       }},
                      "");
}

// Shared strings that would grow to gigabytes if their entities were expanded.
Bytes entity_bomb() {
  std::string doctype = "<?xml version=\"1.0\"?>\n<!DOCTYPE sst [\n<!ENTITY lol \"lol\">\n";
  std::string previous = "lol";
  // A level refers ten times to the one before it. lol1 expands to 10 times "lol", 30 characters,
  // and lol9 to a billion times, 3 billion characters, from a declaration of a few hundred bytes.
  for (int level = 1; level <= 9; ++level) {
    std::string name = "lol" + std::to_string(level);
    doctype += "<!ENTITY " + name + " \"";
    for (int i = 0; i < 10; ++i) doctype += "&" + previous + ";";
    doctype += "\">\n";
    previous = name;
  }
  doctype += "]>\n";
  const std::string shared = doctype +
                             "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>&lol9;</t>"
                             "</si></sst>";
  // The cell's type "s" with value 0 refers to the first shared string, the one that holds &lol9;,
  // so showing A1 depends on it.
  return xlsx_with_sheet_xml(std::string(kSheetOpen) + "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>" + kSheetClose,
                             shared);
}

Bytes corners() {
  // XFD is column 16384 and 1048576 the last row. A reader that reserved the rectangle between the
  // two cells would need 2^34 places, about 17 billion, for two values.
  return xlsx_with_sheet_xml(std::string(kSheetOpen) +
                             "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"1048576\"><c r=\"XFD1048576\"><v>2</v>"
                             "</c></row>" + kSheetClose);
}

// One row of one cell, repeated across the whole sheet: 17 billion cells.
Bytes repeated_cells() {
  const std::string content =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content "
      "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
      "<table:table table:name=\"Sheet1\"><table:table-row table:number-rows-repeated=\"1048576\">"
      "<table:table-cell table:number-columns-repeated=\"16384\" office:value-type=\"string\"><text:p>x</text:p>"
      "</table:table-cell></table:table-row></table:table></office:spreadsheet></office:body>"
      "</office:document-content>";
  // OpenDocument expects the mimetype entry first in the package, so the order of this list
  // matters.
  return make_zip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", nullptr, true},
                   {"content.xml", content}});
}

// A cell whose text sits inside 600,000 nested spans (a row just below the
// size that is read whole).
Bytes deep_nesting() {
  // An opening and a closing tag take 23 characters together, so the spans come to about 13.8
  // million. A reader that calls itself once per element would go 600,000 calls deep here. Raising
  // the count can push the row past the size that is read whole, and the file would then exercise
  // another path.
  std::string spans;
  for (int i = 0; i < 600'000; ++i) spans += "<text:span>";
  spans += "deep";
  for (int i = 0; i < 600'000; ++i) spans += "</text:span>";
  const std::string content =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content "
      "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
      "<table:table table:name=\"Sheet1\"><table:table-row><table:table-cell office:value-type=\"string\"><text:p>" +
      spans + "</text:p></table:table-cell></table:table-row></table:table></office:spreadsheet></office:body>"
      "</office:document-content>";
  return make_zip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", nullptr, true},
                   {"content.xml", content}});
}

// An xls whose directory chain comes back to its own sector.
Bytes fat_loop() {
  Bytes bytes = write_xls(every_kind_workbook());
  // In a compound file's header, offset 48 holds the number of the directory's first sector and
  // offset 76 that of the first allocation table sector.
  const std::uint32_t directory = spreadsheet::le32(&bytes[48]);
  const std::uint32_t fat_sector = spreadsheet::le32(&bytes[76]);
  // The header fills the first 512 bytes, so sector n starts at (n + 1) * 512, and a table entry
  // takes 4 bytes. With the table in sector 0 and the directory in sector 5, the entry is at 512 +
  // 20 = 532. This holds for 512-byte sectors and a directory sector covered by the first table
  // sector, that is, below 128.
  const std::size_t entry = (std::size_t{fat_sector} + 1) * 512 + 4 * directory;
  // Writes the directory's own number as its successor, lowest byte first, so following the chain
  // leads back to the same sector without end.
  for (int i = 0; i < 4; ++i) bytes[entry + i] = static_cast<std::uint8_t>(directory >> (8 * i));
  return bytes;
}

// An xls cut off two thirds of the way into its workbook stream.
Bytes truncated() {
  TestWorkbook book = every_kind_workbook();
  // The padding lengthens the workbook stream so that the cut below falls inside it. The start of
  // the file, with its signature, is kept, so it still looks like an xls.
  Bytes bytes = write_xls(book, {.stream_padding = 20'000});
  bytes.resize(bytes.size() * 2 / 3);
  return bytes;
}

Bytes text_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

}  // namespace

const std::vector<SpreadsheetFixture>& spreadsheet_fixtures() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. It stores names and functions, not file contents, which keeps the large hostile files
  // out of memory until they are asked for.
  static const std::vector<SpreadsheetFixture> fixtures = {
      {"every-kind.xlsx", [] { return write_xlsx(every_kind_workbook()); }},
      {"every-kind.xlsm", [] { return write_xlsx(every_kind_workbook(), {.macro_enabled = true}); }},
      {"every-kind.xlsb", [] { return write_xlsb(every_kind_workbook()); }},
      {"every-kind.xls", [] { return write_xls(every_kind_workbook()); }},
      {"every-kind.ods", [] { return write_ods(every_kind_workbook()); }},
      {"every-kind-split.xls", [] { return write_xls(every_kind_workbook(), {.record_limit = 13}); }},
      {"out-of-order.xls", [] { return write_xls(every_kind_workbook(), {.scramble_directory = true}); }},
      {"bank-statement.xlsx", [] { return write_xlsx(bank_statement_workbook()); }},
      {"bank-statement.xls", [] { return write_xls(bank_statement_workbook()); }},
      {"bank-statement.xlsm", [] { return write_xlsx(bank_statement_workbook(), {.macro_enabled = true}); }},
      {"bank-statement.xlsb", [] { return write_xlsb(bank_statement_workbook()); }},
      {"bank-statement.ods", [] { return write_ods(bank_statement_workbook()); }},
      {"bank-statement.csv", [] { return text_bytes(kBankStatementCsv); }},
      {"product-list.ods", [] { return write_ods(product_list_workbook()); }},
      {"empty.xlsx", [] { return write_xlsx({{{"Sheet1"}, {"Sheet2"}}}); }},
      {"unreadable-first-sheet.xlsx",
       [] {
         // The workbook names a part for its first sheet that isn't there.
         Bytes good = write_xlsx({{{"First", {{"A1", Kind::Number, 1}}}, {"Second", {{"A1", Kind::Number, 2}}}}});
         // A zip keeps a part's name in its local header and again in the central directory, so
         // both must change or the two would disagree. Swapping one character for another leaves
         // lengths and offsets as they were, and a part's checksum covers its content, not its
         // name. Index 19 is the digit, after the 14 characters of "xl/worksheets/" and the 5 of
         // "sheet".
         const std::string name = "xl/worksheets/sheet1.xml";
         auto at = std::search(good.begin(), good.end(), name.begin(), name.end());
         while (at != good.end()) {
           *(at + 19) = '9';  // sheet1.xml -> sheet9.xml, in the local header and the directory
           at = std::search(at + 1, good.end(), name.begin(), name.end());
         }
         return good;
       }},
      {"not-a-workbook.txt", [] { return text_bytes("Date,Amount\n2024-01-01,5\n"); }},
      {"zip-bomb.xlsx", zip_bomb},
      {"entity-bomb.xlsx", entity_bomb},
      {"corners.xlsx", corners},
      {"repeated-cells.ods", repeated_cells},
      {"deep-nesting.ods", deep_nesting},
      {"fat-loop.xls", fat_loop},
      {"truncated.xls", truncated},
  };
  return fixtures;
}

std::string spreadsheet_testdata_folder() { return source_dir() + "/native/src/spreadsheet/testdata"; }

Bytes read_spreadsheet_fixture(const std::string& file_name) {
  std::ifstream in(spreadsheet_testdata_folder() + "/" + file_name, std::ios::binary);
  // Throwing makes a fixture that was not generated show up as such; an empty result could pass
  // for an unreadable workbook in a test that expects a failure.
  if (!in) throw std::runtime_error("missing fixture " + file_name + ": run scripts/make-spreadsheet-fixtures.sh");
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

}  // namespace testing_support
