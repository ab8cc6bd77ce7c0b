#pragma once
// One workbook as the conversion sees it, whatever its format: the sheets it
// lists, in its order, and the cells of each.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "lib/result.hpp"
#include "spreadsheet/cells.hpp"

namespace spreadsheet {

class Workbook {
 public:
  virtual ~Workbook() = default;
  // Moves to the next sheet the workbook lists (hidden ones too) and answers
  // its name; none after the last.
  virtual lib::Result<std::optional<std::string>> next_sheet() = 0;
  // The cells of the sheet next_sheet moved to.
  virtual lib::Result<SheetCells> read_sheet() = 0;
};

// What a reader makes of the bytes of a file.
struct Opening {
  std::unique_ptr<Workbook> workbook;  // when it opened
  std::string problem;                 // else why not; empty when the bytes aren't of its kind at all

  static Opening not_this_kind() { return {}; }
  static Opening refused(std::string problem) { return {nullptr, std::move(problem)}; }
  static Opening opened(std::unique_ptr<Workbook> workbook) { return {std::move(workbook), {}}; }
};

// The readers, in the order they are tried. Each keeps a view of the bytes,
// which must outlive the workbook.
Opening open_xls(std::span<const std::uint8_t> bytes);
Opening open_xlsx(std::span<const std::uint8_t> bytes);
Opening open_xlsb(std::span<const std::uint8_t> bytes);
Opening open_ods(std::span<const std::uint8_t> bytes);

}  // namespace spreadsheet
