#pragma once
// How much of a workbook is read. Every workbook is outside input: a file of a
// few kilobytes can claim gigabytes (a zip bomb, two cells at A1 and XFD1048576,
// a row repeated a million times), so each reader stops at these bounds and
// says which one was reached instead of trying to hold it all.
#include <cstddef>
#include <cstdint>

namespace spreadsheet {

inline constexpr std::size_t kMiB = 1024 * 1024;

// Cells in the rectangle that is written out, empty ones included.
inline constexpr std::uint64_t kMaxRangeCells = 10'000'000;

// The CSV text of one sheet, and the field texts kept while reading it.
inline constexpr std::size_t kMaxCsvBytes = 128 * kMiB;

// The text of the shared strings of one workbook.
inline constexpr std::size_t kMaxSharedTextBytes = 128 * kMiB;

// Everything unpacked from one zip package, all parts together: a dense sheet
// of a million rows unpacks to a few hundred megabytes.
inline constexpr std::uint64_t kMaxUnpackedBytes = 1024 * kMiB;

// A part read whole into memory (workbook, relationships, styles, manifest).
inline constexpr std::size_t kMaxWholePartBytes = 32 * kMiB;

// One row (or shared string) of a streamed XML part, read as one piece.
inline constexpr std::size_t kMaxXmlRecordBytes = 16 * kMiB;

// One record of a binary part.
inline constexpr std::size_t kMaxBinaryRecordBytes = 16 * kMiB;

}  // namespace spreadsheet
