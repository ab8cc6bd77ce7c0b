#pragma once
// The compound file: the container of Excel 97-2003 workbooks, a small file
// system of fixed-size sectors chained through a file allocation table (FAT),
// with a directory of storages and streams kept as red-black trees in name
// order. All integers are little-endian; every sector, chain and entry is
// checked against the file's bytes before it is read.
#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.hpp"

namespace spreadsheet {

inline constexpr std::uint8_t kCfbSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
inline constexpr std::uint32_t kNoEntry = 0xFFFFFFFFu;
// Sector numbers from here up are special values (free, end of chain...).
inline constexpr std::uint32_t kFirstSpecialSector = 0xFFFFFFFAu;
inline constexpr std::size_t kEntrySize = 128;

// Directory entry fields.
inline constexpr std::size_t kEntryNameLength = 64;
inline constexpr std::size_t kEntryType = 66;
inline constexpr std::size_t kEntryColour = 67;
inline constexpr std::size_t kEntryLeft = 68;
inline constexpr std::size_t kEntryRight = 72;
inline constexpr std::size_t kEntryChild = 76;
inline constexpr std::size_t kEntryStart = 116;
inline constexpr std::size_t kEntrySize64 = 120;

enum CfbObjectType : std::uint8_t { kStorage = 1, kStream = 2, kRootStorage = 5 };

bool has_cfb_signature(std::span<const std::uint8_t> bytes);

// The name of a directory entry (its 128 bytes): the first (length / 2 - 1)
// UTF-16 code units, at most 31; empty when the stored length is below 4.
std::u16string cfb_entry_name(std::span<const std::uint8_t> entry);

// The directory's name order: shorter names first; names of one length code
// unit by code unit, each upper-cased (see the .cpp), the first difference
// deciding by numeric value.
std::strong_ordering cfb_name_order(std::u16string_view a, std::u16string_view b);

// Where the parts of a compound file lie, read by the rules the directory
// repair also follows.
struct CfbLayout {
  std::uint32_t sector_size = 0;
  std::vector<std::uint32_t> fat;
  std::vector<std::size_t> entries;  // byte offset of each directory entry, by id
};
// The layout, or why the file can't be followed.
lib::Result<CfbLayout> read_cfb_layout(std::span<const std::uint8_t> bytes);

// A compound file opened for reading streams.
class CompoundFile {
 public:
  static lib::Result<CompoundFile> open(std::span<const std::uint8_t> bytes);

  // The stream of that name among the root storage's members, found by
  // walking the root's tree in name order (as the format means it to be read):
  // a tree out of order can hide a stream.
  std::optional<std::uint32_t> find_stream(std::u16string_view name) const;
  lib::Result<std::vector<std::uint8_t>> read_stream(std::uint32_t id);

 private:
  CompoundFile(std::span<const std::uint8_t> bytes, CfbLayout layout)
      : bytes_(bytes), layout_(std::move(layout)) {}
  std::span<const std::uint8_t> entry(std::uint32_t id) const;
  const std::uint8_t* sector_at(std::uint32_t sector) const;  // null when it isn't wholly inside
  std::uint64_t stream_size(std::span<const std::uint8_t> entry) const;
  lib::Status load_mini_stream();

  std::span<const std::uint8_t> bytes_;
  CfbLayout layout_;
  std::vector<std::uint32_t> mini_fat_;
  std::vector<std::uint8_t> mini_stream_;
  bool mini_loaded_ = false;
  std::uint32_t mini_cutoff_ = 4096;
};

// The directory repair: on a copy of the bytes, every storage's members are
// re-linked as a chain in name order (each black, no left sibling). None when
// the bytes aren't a compound file it can follow.
std::optional<std::vector<std::uint8_t>> repair_cfb_directory(std::span<const std::uint8_t> bytes);

}  // namespace spreadsheet
