/*
 * Turns cell values into CSV field texts and gathers the cells of one sheet into a single CSV
 * text. Each put stores its field once and adds small cells that refer to it by number; shared
 * strings are referred to in the workbook's own table. to_csv then sorts the cells, drops the
 * replaced ones, measures the range and the text, and writes everything in one pass. Limits are
 * checked both while adding and in to_csv, because two far corners are only two cells but may span
 * a huge range.
 */
#include "spreadsheet/cells.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "lib/text.hpp"
#include "spreadsheet/limits.hpp"

namespace spreadsheet {

using lib::fail;

namespace {

// Marks a cell's text number as one of the shared strings. That leaves 31 bits for the number
// itself, which is why FieldTexts::add stops before a number could reach this bit.
constexpr std::uint32_t kSharedBit = 0x8000'0000u;
// Positions are kept in 32 bits; no sheet of any format reaches this far.
constexpr std::uint64_t kMaxPosition = 0xFFFF'FFFEu;
// Beyond this many days from 1899 a serial is no date at all (the year would
// have more than nine digits).
constexpr double kMaxSerialDays = 1e11;

std::string with_commas(std::uint64_t number) {
  std::string digits = std::to_string(number);
  // Goes from the right, so an insertion doesn't move the places still to come: "1048576" becomes
  // "1048,576" at 4 and "1,048,576" at 1. Stopping above 0 keeps "100000" from starting with a
  // comma.
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<size_t>(at), ",");
  return digits;
}

std::string too_many_cells() {
  return "It holds more than " + with_commas(kMaxRangeCells) + " cells, more than can be read.";
}

std::string too_much_text() { return "Its cells come to more than " + std::to_string(kMaxCsvBytes / kMiB) + " MB of text."; }

bool needs_quotes(std::string_view field) {
  for (char c : field)
    if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
  return false;
}

// Has to agree with append_csv_field to the byte, as to_csv checks the limit and reserves memory
// by it. The 8 characters of say "hi" come to 12: two quotes around it and one more for each quote
// inside.
size_t csv_length(std::string_view field) {
  if (!needs_quotes(field)) return field.size();
  return field.size() + 2 + static_cast<size_t>(std::count(field.begin(), field.end(), '"'));
}

}  // namespace

std::string number_field(double value) {
  if (!std::isfinite(value)) return "";
  if (value == 0) return "0";  // also -0.0
  // Room for any double without an exponent: the largest has 309 digits, and the smallest need
  // somewhat over 320 characters. That is why the error code of to_chars isn't looked at.
  char buffer[512];
  auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return std::string(buffer, written.ptr);
}

std::string date_field(double serial) {
  // Rounds down and not towards zero, so -0.5 is half a day before the start and belongs to day
  // -1, 1899-12-29.
  double whole = std::isnan(serial) ? 0 : std::floor(serial);
  // Also turns away both infinities, and keeps the conversion to an integer below within range.
  if (!(std::fabs(whole) < kMaxSerialDays)) return "";
  // Days from 0000-03-01 in the proleptic Gregorian calendar, split into
  // 400-year eras, years of the era and days of the year (from March).
  const std::int64_t days = static_cast<std::int64_t>(whole) + 693'899;
  // Integer division rounds towards zero, so negative days are shifted first to round down: day -1
  // falls in era -1 as its last day, 146,096.
  const std::int64_t era = (days >= 0 ? days : days - 146'096) / 146'097;
  const std::int64_t day_of_era = days - era * 146'097;
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1'460 + day_of_era / 36'524 - day_of_era / 146'096) / 365;
  // With the year starting in March, the leap day is its last day and needs no special case.
  // Serial 61 is day 693,960: era 4, day 109,572 of it, year 300, day 0, so 1900-03-01. Serial 60
  // gives year 299, day 364, which is 28 February, and the step for January and February makes the
  // year 1900.
  const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t month_from_march = (5 * day_of_year + 2) / 153;
  const std::int64_t day = day_of_year - (153 * month_from_march + 2) / 5 + 1;
  const std::int64_t month = month_from_march < 10 ? month_from_march + 3 : month_from_march - 9;
  const std::int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  std::string text = year < 0 ? "-" : "";
  const std::string digits = std::to_string(year < 0 ? -year : year);
  // The minus sign takes one of the four places: year -1 gets two zeros and becomes "-001". With
  // three digits and a sign the count is exactly 0, so it can't wrap below.
  text.append(digits.size() < 4 ? 4 - digits.size() - (year < 0 ? 1 : 0) : 0, '0').append(digits);
  text += {'-', static_cast<char>('0' + month / 10), static_cast<char>('0' + month % 10), '-',
           static_cast<char>('0' + day / 10), static_cast<char>('0' + day % 10)};
  return text;
}

// NULs go first because they may hide white space from the trimming: NUL, space, x, space, NUL
// would otherwise keep its spaces.
std::string text_field(std::string_view text) {
  std::string without_nul;
  without_nul.reserve(text.size());
  for (char c : text)
    if (c != '\0') without_nul.push_back(c);
  return std::string(lib::trim_white_space(without_nul));
}

// Takes the first ten bytes without checking that they form a date; a shorter text comes back
// whole.
std::string iso_date_field(std::string_view text) { return std::string(text.substr(0, 10)); }

// ---- FieldTexts --------------------------------------------------------------

lib::Result<std::uint32_t> FieldTexts::add(std::string_view text) {
  // Checked before anything is appended, so a refused text changes nothing. The 32-bit offsets
  // below rely on a cap that itself fits in 32 bits.
  if (arena_.size() + text.size() > max_bytes_ || spans_.size() >= kSharedBit - 1) return fail(too_much_text());
  spans_.push_back({static_cast<std::uint32_t>(arena_.size()), static_cast<std::uint32_t>(text.size())});
  arena_.append(text);
  return static_cast<std::uint32_t>(spans_.size() - 1);
}

// The view points into the arena, which may move when a text is added, so it must not be kept
// across an add. The number isn't checked.
std::string_view FieldTexts::at(std::uint32_t id) const {
  const Span& span = spans_[id];
  return std::string_view(arena_).substr(span.offset, span.length);
}

// ---- SheetCells --------------------------------------------------------------

SheetCells::SheetCells(const FieldTexts* shared) : shared_(shared), own_(kMaxCsvBytes) {}

lib::Status SheetCells::make_room(std::uint64_t more) const {
  // Every stored cell has a place of its own in the range (or replaces one), so
  // more cells than the range may hold already means the range is too large.
  if (cells_.size() + more > kMaxRangeCells) return fail(too_many_cells());
  return {};
}

lib::Status SheetCells::place(std::uint64_t row, std::uint64_t column, std::uint32_t text) {
  // Has to come before the casts below, which would otherwise wrap a far position round to a wrong
  // place near the start.
  if (row > kMaxPosition || column > kMaxPosition) return fail("It has cells beyond the last row or column that can be read.");
  if (auto room = make_room(1); !room) return room;
  cells_.push_back({static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(column), text});
  return {};
}

lib::Status SheetCells::put(std::uint64_t row, std::uint64_t column, std::string_view field) {
  auto id = own_.add(field);
  if (!id) return id.failure();
  return place(row, column, *id);
}

// No text is copied, so the shared table must still be there, unmoved, when to_csv reads it.
lib::Status SheetCells::put_shared(std::uint64_t row, std::uint64_t column, std::uint32_t index) {
  return place(row, column, index | kSharedBit);
}

lib::Status SheetCells::put_block(std::uint64_t row, std::uint64_t rows, std::uint64_t column, std::uint64_t columns,
                                  std::string_view field) {
  if (rows == 0 || columns == 0) return {};
  // Bounding each side first keeps the product from wrapping: it is at most 10,000,000 squared,
  // far inside 64 bits.
  if (rows > kMaxRangeCells || columns > kMaxRangeCells) return fail(too_many_cells());
  // Room for the whole block is asked for before its first cell, so a block that is too large adds
  // nothing.
  if (auto room = make_room(rows * columns); !room) return room;
  auto id = own_.add(field);
  if (!id) return id.failure();
  for (std::uint64_t r = 0; r < rows; ++r)
    for (std::uint64_t c = 0; c < columns; ++c)
      if (auto placed = place(row + r, column + c, *id); !placed) return placed;
  return {};
}

std::string_view SheetCells::text_of(const Cell& cell) const {
  if (cell.text & kSharedBit) return shared_->at(cell.text & ~kSharedBit);
  return own_.at(cell.text);
}

lib::Result<std::string> SheetCells::to_csv() {
  // Past this point there is a first and a last cell to take the range from.
  if (cells_.empty()) return std::string();
  // Row by row, column by column; of two cells at one place the later one stays.
  auto before = [](const Cell& a, const Cell& b) { return a.row != b.row ? a.row < b.row : a.column < b.column; };
  if (!std::is_sorted(cells_.begin(), cells_.end(), before))  // readers mostly hand cells over in order
    std::stable_sort(cells_.begin(), cells_.end(), before);
  // After a stable sort, cells of one place stand in the order they came, so dropping each one
  // that has an equal place right after it keeps the last. The write position never overtakes the
  // read position, so this works in place.
  size_t kept = 0;
  for (size_t i = 0; i < cells_.size(); ++i) {
    bool replaced = i + 1 < cells_.size() && cells_[i].row == cells_[i + 1].row &&
                    cells_[i].column == cells_[i + 1].column;
    if (!replaced) cells_[kept++] = cells_[i];
  }
  cells_.resize(kept);
  const std::vector<Cell>& cells = cells_;

  std::uint64_t first_column = cells.front().column, last_column = first_column;
  for (const Cell& cell : cells) {
    first_column = std::min<std::uint64_t>(first_column, cell.column);
    last_column = std::max<std::uint64_t>(last_column, cell.column);
  }
  // Sorting put the first and last rows at the ends; the columns needed the scan above.
  const std::uint64_t first_row = cells.front().row;
  const std::uint64_t height = cells.back().row - first_row + 1;
  const std::uint64_t width = last_column - first_column + 1;
  // Both sides are below 2^32, so the product fits in 64 bits even for the farthest corners.
  if (height * width > kMaxRangeCells)
    return fail("Its cells span " + with_commas(height) + " rows by " + with_commas(width) + " columns (" +
                with_commas(height * width) + " cells), more than the " + with_commas(kMaxRangeCells) +
                " that can be read.");

  std::uint64_t length = height * width;  // a comma or line feed after every field
  for (const Cell& cell : cells) length += csv_length(text_of(cell));
  if (length > kMaxCsvBytes) return fail(too_much_text());

  std::string csv;
  csv.reserve(length);
  auto next = cells.begin();
  // Sorted, unique cells let one iterator keep pace with the range: it moves on only when its
  // place is reached, and other places stay empty. A duplicate left in the list would never match
  // and would hold back every cell after it.
  for (std::uint64_t row = first_row; row < first_row + height; ++row) {
    for (std::uint64_t column = first_column; column <= last_column; ++column) {
      if (next != cells.end() && next->row == row && next->column == column) append_csv_field(csv, text_of(*next++));
      csv.push_back(column == last_column ? '\n' : ',');
    }
  }
  return csv;
}

void append_csv_field(std::string& line, std::string_view field) {
  if (!needs_quotes(field)) {
    line.append(field);
    return;
  }
  line.push_back('"');
  for (char c : field) {
    if (c == '"') line.push_back('"');
    line.push_back(c);
  }
  line.push_back('"');
}

}  // namespace spreadsheet
