/*
 * Trims Unicode white space from UTF-8 text by decoding one sequence at a time, first forward from
 * the front, then backward from the end. Either scan stops at the first sequence that doesn't
 * decode or isn't white space. The result is a view into the caller's text, so it lives no longer
 * than that text.
 */
#include "lib/text.hpp"

#include <cstdint>
#include <optional>

namespace lib {

namespace {

bool is_white_space(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0:
    case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

struct Decoded {
  char32_t code_point;
  size_t length;
};

// The UTF-8 sequence starting at `at`, or none when the bytes there are not one.
std::optional<Decoded> decode_at(std::string_view text, size_t at) {
  const auto lead = static_cast<std::uint8_t>(text[at]);
  if (lead < 0x80) return Decoded{lead, 1};
  size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || at + length > text.size()) return std::nullopt;
  // The mask leaves the lead byte's payload: for E3 80 80 it is 0x0F, so c runs 3, 0xC0, 0x3000,
  // the ideographic space.
  char32_t c = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<std::uint8_t>(text[at + i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (next & 0x3F);
  }
  return Decoded{c, length};
}

// Where the UTF-8 sequence that ends just before `end` starts, or none.
std::optional<size_t> start_of_last(std::string_view text, size_t end) {
  size_t start = end;
  for (int i = 0; i < 4 && start > 0; ++i) {
    --start;
    if ((static_cast<std::uint8_t>(text[start]) & 0xC0) != 0x80) return start;
  }
  return std::nullopt;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    auto decoded = decode_at(text, begin);
    if (!decoded || !is_white_space(decoded->code_point)) break;
    begin += decoded->length;
  }
  size_t end = text.size();
  while (end > begin) {
    auto start = start_of_last(text, end);
    if (!start || *start < begin) break;
    auto decoded = decode_at(text, *start);
    // The sequence must reach `end` exactly: in "a" C2 A0 80 the no-break space stops one byte
    // short, so the stray 80 keeps both.
    if (!decoded || *start + decoded->length != end || !is_white_space(decoded->code_point)) break;
    end = *start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace lib
