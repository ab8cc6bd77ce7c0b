#pragma once
// A zip package held in memory (xlsx, xlsm, xlsb and ods are all zips), read
// with libzip. Parts are unpacked only up to the limits: a part read whole has
// a cap of its own, and everything unpacked from one package counts against
// one budget, so a zip bomb is refused instead of filling memory.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "lib/result.hpp"

struct zip;
struct zip_file;

namespace spreadsheet {

class ZipPackage;

// One part being unpacked, a piece at a time. Its package must stay where it
// is while the part is open.
class ZipEntry {
 public:
  ZipEntry(ZipEntry&&) noexcept;
  ZipEntry& operator=(ZipEntry&&) = delete;
  ~ZipEntry();

  // Fills up to `size` bytes; 0 at the end of the part. Fails when the part is
  // damaged or the package's unpacking budget is used up.
  lib::Result<std::size_t> read(char* into, std::size_t size);

 private:
  friend class ZipPackage;
  ZipEntry(ZipPackage& package, zip_file* file) : package_(package), file_(file) {}
  ZipPackage& package_;
  zip_file* file_;
};

class ZipPackage {
 public:
  // The package, or none when the bytes are not a zip at all. The bytes must
  // outlive the package; they are never copied or changed.
  static std::optional<ZipPackage> open(std::span<const std::uint8_t> bytes);

  ZipPackage(ZipPackage&&) noexcept;
  ZipPackage& operator=(ZipPackage&&) noexcept;
  ~ZipPackage();

  // Part names compare without letter case, as the package formats ask.
  bool has(std::string_view name) const;
  // A part unpacked whole: none when it is missing; a failure when it is
  // damaged or larger than max_bytes.
  lib::Result<std::optional<std::string>> read_whole(std::string_view name, std::size_t max_bytes = 0);
  // A part to unpack piece by piece, or none when it is missing.
  lib::Result<std::optional<ZipEntry>> open_entry(std::string_view name);

 private:
  friend class ZipEntry;
  explicit ZipPackage(zip* archive) : archive_(archive) {}
  std::optional<std::int64_t> locate(std::string_view name) const;

  zip* archive_ = nullptr;
  std::uint64_t unpacked_ = 0;  // all parts together
};

// The part a relationship target names, from the folder of the part that holds
// the relationship: "worksheets/sheet1.xml" from "xl/workbook.xml" is
// "xl/worksheets/sheet1.xml"; "/xl/x.xml" is "xl/x.xml"; ".." goes up a folder.
// (Part names with %XX escapes are found either way.)
std::string resolve_part(std::string_view source_part, std::string_view target);

// The relationships part of a part: "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels".
std::string relationships_part(std::string_view part);

}  // namespace spreadsheet
