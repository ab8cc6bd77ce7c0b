#pragma once
// Text stored as UTF-16 (little-endian) or as one byte per character, as the
// binary formats keep it, turned into UTF-8. A lone surrogate becomes U+FFFD.
#include <cstddef>
#include <cstdint>
#include <string>

namespace spreadsheet {

void append_utf8(std::string& out, char32_t code_point);
// `units` UTF-16 code units starting at `data` (2 bytes each).
void append_utf16le(std::string& out, const std::uint8_t* data, std::size_t units);
// One byte per character: the low byte of a UTF-16 code unit whose high byte is 0.
void append_latin1(std::string& out, const std::uint8_t* data, std::size_t count);

}  // namespace spreadsheet
