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

// Little-endian integers, as zip and the binary workbook formats store them.
inline void put8(Bytes& out, std::uint32_t value) { out.push_back(static_cast<std::uint8_t>(value)); }
inline void put16(Bytes& out, std::uint32_t value) {
  put8(out, value & 0xFF);
  put8(out, (value >> 8) & 0xFF);
}
inline void put32(Bytes& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}
inline void put64(Bytes& out, std::uint64_t value) {
  put32(out, static_cast<std::uint32_t>(value));
  put32(out, static_cast<std::uint32_t>(value >> 32));
}

}  // namespace testing_support
