#pragma once
// What the spreadsheet fuzz targets share: a workbook read through to the CSV
// of every sheet, as the conversion would if each sheet were the first.
#include <cstddef>
#include <cstdint>
#include <span>

#include "spreadsheet/workbook.hpp"

namespace spreadsheet {

inline void read_every_sheet(Opening opening) {
  if (!opening.workbook) return;
  for (int sheets = 0; sheets < 64; ++sheets) {
    auto name = opening.workbook->next_sheet();
    if (!name || !*name) return;
    auto cells = opening.workbook->read_sheet();
    if (cells) (void)cells->to_csv();
  }
}

inline std::span<const std::uint8_t> fuzz_bytes(const std::uint8_t* data, std::size_t size) { return {data, size}; }

}  // namespace spreadsheet
