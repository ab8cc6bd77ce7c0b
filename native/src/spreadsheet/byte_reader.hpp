#pragma once
// Little-endian values read from bytes with every read checked against the
// end: a read past it gives nothing and leaves the reader at the end, so a
// short or lying record can never lead outside its bytes.
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>

#include "spreadsheet/utf16.hpp"

namespace spreadsheet {

inline std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t le64(const std::uint8_t* p) { return le32(p) | (static_cast<std::uint64_t>(le32(p + 4)) << 32); }
inline double le_double(const std::uint8_t* p) {
  std::uint64_t bits = le64(p);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t left() const { return bytes_.size() - at_; }
  bool skip(std::size_t count) {
    if (count > left()) return fail();
    at_ += count;
    return true;
  }
  std::optional<std::uint8_t> u8() {
    if (left() < 1) return fail(), std::nullopt;
    return bytes_[at_++];
  }
  std::optional<std::uint16_t> u16() {
    if (left() < 2) return fail(), std::nullopt;
    at_ += 2;
    return le16(&bytes_[at_ - 2]);
  }
  std::optional<std::uint32_t> u32() {
    if (left() < 4) return fail(), std::nullopt;
    at_ += 4;
    return le32(&bytes_[at_ - 4]);
  }
  std::optional<double> f64() {
    if (left() < 8) return fail(), std::nullopt;
    at_ += 8;
    return le_double(&bytes_[at_ - 8]);
  }
  // `units` UTF-16 code units, or `units` one-byte characters, as UTF-8.
  std::optional<std::string> utf16(std::size_t units) {
    if (units > left() / 2) return fail(), std::nullopt;
    std::string text;
    append_utf16le(text, &bytes_[at_], units);
    at_ += units * 2;
    return text;
  }
  std::optional<std::string> latin1(std::size_t count) {
    if (count > left()) return fail(), std::nullopt;
    std::string text;
    append_latin1(text, &bytes_[at_], count);
    at_ += count;
    return text;
  }

 private:
  bool fail() {
    at_ = bytes_.size();
    return false;
  }
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// An RK number (xls and xlsb): 30 bits of an integer or of the top of a
// double, then "divided by 100" and "integer" flags.
inline double decode_rk(std::uint32_t rk) {
  double value;
  if (rk & 2) {
    value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
  } else {
    std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&value, &bits, sizeof value);
  }
  return (rk & 1) ? value / 100 : value;
}

}  // namespace spreadsheet
