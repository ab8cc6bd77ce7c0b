#pragma once
// A workbook file turned into the CSV text of its first sheet that holds
// cells: what every importer reads when it is given a spreadsheet.
#include <cstdint>
#include <span>
#include <string>

#include "lib/result.hpp"

namespace spreadsheet {

// The kind is found from the content: an Excel 97-2003 workbook (a compound
// file), an Office Open XML workbook (xlsx, xlsm), a binary workbook (xlsb),
// an OpenDocument spreadsheet, tried in that order. A compound file that no
// reader opens has its directory trees rebuilt in name order on a copy and is
// tried once more. The bytes are never changed. Failures:
//   "Couldn't read that spreadsheet: Cannot detect file format" (no reader
//   opens it, even after the repair),
//   "Couldn't read sheet “{}”: {}" (the first sheet that fails ends the work),
//   "That spreadsheet is empty." (no sheet holds a cell).
// Callers apply their own size limit first.
lib::Result<std::string> workbook_to_csv(std::span<const std::uint8_t> bytes);

// What every reader answers when none recognises the bytes.
inline constexpr const char* kCannotDetectFormat = "Cannot detect file format";

}  // namespace spreadsheet
