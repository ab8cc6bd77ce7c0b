#pragma once
// What the readers hand over: the cells of one sheet, each already rendered as
// its CSV field text, and the writing of the sheet's range as CSV.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.hpp"

namespace spreadsheet {

// ---- field texts of the cell kinds -----------------------------------------

// A number: no exponent, no decimal point when it is whole, else the shortest
// decimal text that reads back to the same value (3.0 -> "3", 1e-7 ->
// "0.0000001"). Infinities and NaN, which no spreadsheet stores, give "".
std::string number_field(double value);

// A date-time serial (days since 1899-12-30, the time of day as the fraction)
// as YYYY-MM-DD of its whole day. NaN counts as day 0; a serial too far out to
// be a date at all gives "".
std::string date_field(double serial);

// Text with every NUL removed, then trimmed of white space at both ends.
std::string text_field(std::string_view text);

// An ISO date-time text ("2024-03-05T10:00:00"): its date part.
std::string iso_date_field(std::string_view text);

inline std::string boolean_field(bool value) { return value ? "true" : "false"; }

// Serial days between the 1904 and the 1900 date systems.
inline constexpr double kDays1904 = 1462;

// ---- the cells of one sheet ------------------------------------------------

// Field texts kept once and referred to by number, so a text used by many
// cells (a shared string, a repeated cell) is held only once.
class FieldTexts {
 public:
  explicit FieldTexts(std::size_t max_bytes) : max_bytes_(max_bytes) {}

  // The new text's number, or a failure when the texts would grow past the cap.
  lib::Result<std::uint32_t> add(std::string_view text);
  std::string_view at(std::uint32_t id) const;
  std::size_t size() const { return spans_.size(); }

 private:
  struct Span {
    std::uint32_t offset;
    std::uint32_t length;
  };
  std::size_t max_bytes_;
  std::string arena_;
  std::vector<Span> spans_;
};

// A cell's place in its sheet, zero-based.
struct CellPlace {
  std::uint64_t row;
  std::uint64_t column;
};

class SheetCells {
 public:
  // shared: the workbook's shared strings that cells may refer to, or null.
  explicit SheetCells(const FieldTexts* shared = nullptr);

  // A cell at a zero-based row and column with its field text. A later cell at
  // the same place replaces an earlier one.
  lib::Status put(std::uint64_t row, std::uint64_t column, std::string_view field);
  // A cell holding shared string `index` (the caller has checked it exists).
  lib::Status put_shared(std::uint64_t row, std::uint64_t column, std::uint32_t index);
  // The same field in every cell of a block of rows and columns.
  lib::Status put_block(std::uint64_t row, std::uint64_t rows, std::uint64_t column, std::uint64_t columns,
                        std::string_view field);

  // A formula cell saved without its last result: its value is unknown, so
  // the sheet can't be read as it stands. The first such cell is kept.
  void note_formula_without_value(std::uint64_t row, std::uint64_t column) {
    if (!formula_without_value_) formula_without_value_ = CellPlace{row, column};
  }
  std::optional<CellPlace> formula_without_value() const { return formula_without_value_; }

  bool empty() const { return cells_.empty(); }
  std::size_t count() const { return cells_.size(); }

  // The range from the first to the last used row and column, written row by
  // row, every row as wide as the range, each line ended by a line feed. Fails
  // when the range or its text is larger than can be read. Sorts the cells.
  lib::Result<std::string> to_csv();

 private:
  struct Cell {
    std::uint32_t row;
    std::uint32_t column;
    std::uint32_t text;  // own text, or a shared one when the top bit is set
  };
  lib::Status place(std::uint64_t row, std::uint64_t column, std::uint32_t text);
  lib::Status make_room(std::uint64_t more) const;
  std::string_view text_of(const Cell& cell) const;

  const FieldTexts* shared_;
  FieldTexts own_;
  std::vector<Cell> cells_;
  std::optional<CellPlace> formula_without_value_;
};

// The field as it stands in a CSV line: quoted when it holds a comma, a double
// quote, a carriage return or a line feed, with double quotes doubled.
void append_csv_field(std::string& line, std::string_view field);

}  // namespace spreadsheet
