#pragma once
// Workbooks made from a description, for the spreadsheet tests, the fixture
// generator and the benchmark: xlsx (and xlsm), xlsb, xls and ods, written
// from the formats' published layouts (zip and XML here, compound files and
// BIFF records as hand-built bytes). Also the raw builders (a zip of parts, a
// compound file of streams) that the hostile fixtures are made from.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

using Bytes = std::vector<std::uint8_t>;

struct TestCell {
  enum class Kind {
    Number,          // a plain number
    Integer,         // xls/xlsb: an RK integer (xls rows of them become MULRK)
    Text,            // a shared string (xls, xlsx, xlsb); a string cell in ods
    RichText,        // a shared string in formatting runs (the text split in two)
    InlineText,      // xlsx: an inline string; xls: a LABEL record; xlsb: a string cell
    Boolean,
    Error,           // #DIV/0!
    Date,            // a serial with the built-in date format
    CustomDate,      // a serial with a format code of its own ("dd/mm/yyyy hh:mm")
    CustomNumber,    // a serial with a number format code of its own ("#,##0.00"): stays a number
    IsoDateTime,     // xlsx t="d"; ods date-value
    Duration,        // ods time-value
    FormulaNumber,   // formulas with their last result
    FormulaText,
    FormulaBoolean,
    FormulaError,
    FormulaNoValue,  // xlsx, ods: a formula saved without its result (as some programs write them)
  };
  std::string at;  // "B2"
  Kind kind = Kind::Number;
  double number = 0;
  std::string text;  // text, ISO text, or the formula's text result
  bool flag = false;
};

struct TestSheet {
  std::string name;
  std::vector<TestCell> cells;
  bool hidden = false;
  // ods: the rows after the last cell, as one repeated empty row (as writers do).
  std::uint64_t trailing_empty_rows = 0;
};

struct TestWorkbook {
  std::vector<TestSheet> sheets;
  bool date1904 = false;
};

// ---- whole workbooks ---------------------------------------------------------

struct XlsxOptions {
  bool macro_enabled = false;    // xlsm
  bool with_cell_refs = true;    // else cells and rows go by position
  std::string prefix;            // a namespace prefix on every element ("x:")
};
Bytes write_xlsx(const TestWorkbook& workbook, const XlsxOptions& options = {});
Bytes write_xlsb(const TestWorkbook& workbook);

struct XlsOptions {
  std::size_t record_limit = 8224;     // bytes of an SST record and of each CONTINUE
  bool scramble_directory = false;     // the root's tree out of name order
  int sector_shift = 9;                // 9 (512-byte sectors) or 12 (4096)
  std::size_t stream_padding = 0;      // bytes added after the workbook's records
};
Bytes write_xls(const TestWorkbook& workbook, const XlsOptions& options = {});

struct OdsOptions {
  bool repeat_equal_cells = true;  // runs of equal cells written once, repeated
};
Bytes write_ods(const TestWorkbook& workbook, const OdsOptions& options = {});

// ---- raw builders -------------------------------------------------------------

// A zip part whose content comes in pieces from a generator (called until it
// answers an empty piece), so a part of gigabytes needs no memory.
struct ZipPart {
  std::string name;
  std::string content;
  std::function<std::string()> generate = nullptr;
  bool stored = false;  // kept uncompressed
};
Bytes make_zip(const std::vector<ZipPart>& parts);

struct CfbStream {
  std::u16string name;
  Bytes bytes;
};
struct CfbOptions {
  int sector_shift = 9;
  bool scramble_directory = false;
};
Bytes make_cfb(const std::vector<CfbStream>& streams, const CfbOptions& options = {});

// The bytes of a Workbook stream: BIFF8 records.
Bytes write_biff8(const TestWorkbook& workbook, std::size_t record_limit = 8224, std::size_t padding = 0);

}  // namespace testing_support
