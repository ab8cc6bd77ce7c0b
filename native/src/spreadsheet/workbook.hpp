#pragma once
// One workbook as the conversion sees it, whatever its format: the sheets it
// lists, in its order, and the cells of each.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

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

// A workbook whose sheets are all known once it is open (every format but
// ods, whose sheets are met as its one part is read). Sheet is a record with
// a `name`, and whatever its reader needs to find the sheet's cells.
template <class Sheet>
class ListedSheets : public Workbook {
 public:
  lib::Result<std::optional<std::string>> next_sheet() override {
    if (next_ >= sheets_.size()) return std::optional<std::string>();
    current_ = next_++;
    return std::optional<std::string>(sheets_[current_].name);
  }

 protected:
  const Sheet& current_sheet() const { return sheets_[current_]; }
  std::vector<Sheet> sheets_;

 private:
  std::size_t next_ = 0;
  std::size_t current_ = 0;
};

// What a reader makes of the bytes of a file.
struct Opening {
  std::unique_ptr<Workbook> workbook;  // when it opened
  // Else why not (for the reader's own tests: the conversion describes the
  // files no reader opens alike); empty when the bytes aren't of its kind at all.
  std::string problem;
  // Else a refusal the user can act on, answered as it stands: a workbook
  // of a known kind that is locked or too old, which no retry opens.
  std::string for_user;

  static Opening not_this_kind() { return {}; }
  static Opening refused(std::string problem) { return {nullptr, std::move(problem), {}}; }
  static Opening refused_for_user(std::string problem, std::string sentence) {
    return {nullptr, std::move(problem), std::move(sentence)};
  }
  static Opening opened(std::unique_ptr<Workbook> workbook) { return {std::move(workbook), {}, {}}; }
};

// The sentences of the refusals a user can act on.
inline constexpr const char* kProtectedText =
    "That spreadsheet is protected with a password; open it in its program, save a copy without the password, and "
    "choose that copy.";
inline constexpr const char* kExcel5Text =
    "That's an Excel 5.0/95 workbook, a format too old to read here; open it in your spreadsheet program, save it as "
    "an Excel Workbook (.xlsx), and choose that file.";

// The readers, in the order they are tried. Each keeps a view of the bytes,
// which must outlive the workbook.
Opening open_xls(std::span<const std::uint8_t> bytes);
Opening open_xlsx(std::span<const std::uint8_t> bytes);
Opening open_xlsb(std::span<const std::uint8_t> bytes);
Opening open_ods(std::span<const std::uint8_t> bytes);

}  // namespace spreadsheet
