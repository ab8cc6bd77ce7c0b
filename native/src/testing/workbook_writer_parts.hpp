#pragma once
// What the workbook writers share between their files.
#include <cstdint>
#include <string>
#include <vector>

#include "testing/workbook_writer.hpp"

namespace testing_support {

struct PlacedCell {
  std::uint64_t row;
  std::uint64_t column;
  const TestCell* cell;
};

// The sheet's cells with their zero-based places, row by row, column by column.
std::vector<PlacedCell> placed_cells(const TestSheet& sheet);

// The shortest text that reads back as the number ("1e-07" included).
std::string number_text(double value);

bool is_shared_string(TestCell::Kind kind);

}  // namespace testing_support
