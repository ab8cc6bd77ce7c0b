#include "spreadsheet/workbook_to_csv.hpp"

#include "spreadsheet/cfb.hpp"
#include "spreadsheet/ooxml.hpp"
#include "spreadsheet/workbook.hpp"

namespace spreadsheet {

using lib::fail;

namespace {

// The first reader that opens the bytes is used. A file none opens is
// described as "Cannot detect file format" whatever each reader's reason was
// (damaged, cut off, not a workbook at all): that one description is what
// callers show for such files; the readers' reasons serve their tests. A
// reader that knows the file for one the user can fix (protected with a
// password, too old) says so instead.
Opening open_workbook(std::span<const std::uint8_t> bytes) {
  for (auto reader : {open_xls, open_xlsx, open_xlsb, open_ods}) {
    Opening opening = reader(bytes);
    if (opening.workbook || !opening.for_user.empty()) return opening;
  }
  return Opening::refused(kCannotDetectFormat);
}

// A formula cell saved without its result would read as blank, and the
// importer would then blame the wrong thing: the file is refused instead.
std::string formula_without_value_text(const std::string& sheet, const CellPlace& at) {
  return "Cell " + cell_ref_text(at.row, at.column) + " of sheet “" + sheet +
         "” holds a formula saved without its value; open the file in its spreadsheet program and save it again (or "
         "paste the values over the formulas), then choose it again.";
}

lib::Result<std::string> first_sheet_with_cells(Workbook& workbook) {
  for (;;) {
    auto name = workbook.next_sheet();
    if (!name) return fail("Couldn't read that spreadsheet: " + name.error());
    if (!*name) return fail("That spreadsheet is empty.");
    auto sheet_failure = [&](const std::string& why) { return fail("Couldn't read sheet “" + **name + "”: " + why); };
    auto cells = workbook.read_sheet();
    if (!cells) return sheet_failure(cells.error());
    if (auto at = cells->formula_without_value()) return fail(formula_without_value_text(**name, *at));
    if (cells->empty()) continue;
    auto csv = cells->to_csv();
    if (!csv) return sheet_failure(csv.error());
    return csv;
  }
}

}  // namespace

lib::Result<std::string> workbook_to_csv(std::span<const std::uint8_t> bytes) {
  Opening first = open_workbook(bytes);
  if (first.workbook) return first_sheet_with_cells(*first.workbook);
  if (!first.for_user.empty()) return fail(first.for_user);
  // A compound file whose directory trees are out of name order hides its
  // streams from a reader that walks them as the format means; rebuilt in
  // order on a copy, it may open. Whatever the second attempt says, the
  // failure reported is the first one's.
  if (auto repaired = repair_cfb_directory(bytes)) {
    Opening second = open_workbook(*repaired);
    if (second.workbook) return first_sheet_with_cells(*second.workbook);
  }
  return fail("Couldn't read that spreadsheet: " + first.problem);
}

}  // namespace spreadsheet
