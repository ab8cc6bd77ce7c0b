// The binary workbooks: compound files, BIFF8 (xls) and BIFF12 (xlsb), as
// hand-built bytes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "spreadsheet/cfb.hpp"
#include "testing/workbook_writer.hpp"
#include "testing/workbook_writer_parts.hpp"

namespace testing_support {

using Kind = TestCell::Kind;

namespace {

// Values a FAT slot can hold in place of the number of the next sector. make_cfb marks FAT and
// DIFAT sectors with their own values, so those sectors are not linked as chains through the FAT.
constexpr std::uint32_t kFree = 0xFFFFFFFFu;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr std::uint32_t kFatSector = 0xFFFFFFFDu;
constexpr std::uint32_t kDifatSector = 0xFFFFFFFCu;

// memcpy takes the bit pattern of the double without a pointer cast, which would break the
// aliasing rules.
void put_double(Bytes& out, double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  put64(out, bits);
}
// Overwrites four bytes in place, low byte first. The buffer must already reach past at + 3, since
// nothing here grows it. It serves fields whose value is known after the bytes around them were
// laid out.
void set32(Bytes& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Decodes UTF-8 by the lead byte: its value gives the sequence length, and the mask 0xFF >>
// (length + 1) keeps its payload bits (0x1F for two bytes, 0x0F for three). The input is expected
// to be valid UTF-8, as nothing here rejects a bad sequence; one cut short by the end of the text
// just stops early.
std::u16string utf16_of(std::string_view utf8) {
  std::u16string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<std::uint8_t>(utf8[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k) c = (c << 6) | (utf8[i + k] & 0x3F);
    i += length;
    // Code points above the 16-bit range become a surrogate pair. U+1F600 leaves 0xF600 after the
    // subtraction, which gives 0xD83D and 0xDE00. Such a character counts as two in the lengths
    // written later.
    if (c >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

// BIFF8 can store a string with one byte per character when each UTF-16 unit fits in its low byte.
// "é" (0xE9) fits; a single "€" (0x20AC) makes the whole string two bytes wide.
bool needs_two_bytes(std::u16string_view text) {
  return std::any_of(text.begin(), text.end(), [](char16_t c) { return c > 0xFF; });
}

// With wide false, the text must have passed needs_two_bytes as false, or the high bytes would be
// lost.
void put_characters(Bytes& out, std::u16string_view text, bool wide) {
  for (char16_t c : text) wide ? put16(out, c) : put8(out, c);
}

// The workbook's shared strings, each text (and kind) once, in order of use.
std::vector<const TestCell*> shared_strings(const TestWorkbook& workbook) {
  std::vector<const TestCell*> shared;
  for (const auto& sheet : workbook.sheets)
    for (const auto& cell : sheet.cells)
      if (is_shared_string(cell.kind) && std::none_of(shared.begin(), shared.end(), [&](const TestCell* other) {
            return other->text == cell.text && other->kind == cell.kind;
          }))
        shared.push_back(&cell);
  return shared;
}

// Uses the same comparison as shared_strings, and the two must stay alike: a cell without a match
// would get the list's size, an index past the last string.
std::uint32_t shared_index(const std::vector<const TestCell*>& shared, const TestCell& cell) {
  const auto found = std::find_if(shared.begin(), shared.end(), [&](const TestCell* other) {
    return other->text == cell.text && other->kind == cell.kind;
  });
  return static_cast<std::uint32_t>(found - shared.begin());
}

// ---- compound file ------------------------------------------------------------

struct Chain {
  std::uint32_t start = kEndOfChain;
  std::uint32_t count = 0;
};

// Rounds up: 513 bytes in 512-byte sectors take 2, and 0 bytes take none.
std::uint32_t sectors_for(std::size_t bytes, std::size_t sector_size) {
  return static_cast<std::uint32_t>((bytes + sector_size - 1) / sector_size);
}

}  // namespace

// Works in three passes: pack the small streams and count every sector, assign sector numbers in
// the FAT, then fill one buffer of the final size. The counts must be exact before the allocation,
// since the buffer and the FAT are sized from them and are not grown later.
Bytes make_cfb(const std::vector<CfbStream>& streams, const CfbOptions& options) {
  const std::size_t sector_size = std::size_t{1} << options.sector_shift;
  const std::size_t per_sector = sector_size / 4;
  constexpr std::size_t kCutoff = 4096;

  Bytes mini;
  std::vector<std::uint32_t> mini_fat;
  std::vector<Chain> mini_chains(streams.size());
  for (std::size_t i = 0; i < streams.size(); ++i) {
    const Bytes& data = streams[i].bytes;
    // Streams below the cutoff share the mini stream; those of 4096 bytes or more get sectors of
    // their own. An empty stream gets neither and keeps the default chain.
    if (data.size() >= kCutoff || data.empty()) continue;
    const std::uint32_t first = static_cast<std::uint32_t>(mini_fat.size());
    const std::uint32_t count = sectors_for(data.size(), 64);
    // Links the stream's mini sectors in a row. A first stream of 200 bytes takes 4 of 64 bytes,
    // with the entries 1, 2, 3 and end of chain; a second one like it starts at 4.
    for (std::uint32_t k = 0; k < count; ++k) mini_fat.push_back(k + 1 < count ? first + k + 1 : kEndOfChain);
    mini.insert(mini.end(), data.begin(), data.end());
    // mini_fat already counts this stream, so this pads it to a whole number of mini sectors.
    // Without the padding the next stream would not begin at its first mini sector times 64.
    mini.resize(mini_fat.size() * 64, 0);
    mini_chains[i] = {first, count};
  }

  // One entry more than there are streams, for the root.
  const std::uint32_t directory_sectors = sectors_for((streams.size() + 1) * spreadsheet::kEntrySize, sector_size);
  const std::uint32_t mini_fat_sectors = sectors_for(mini_fat.size() * 4, sector_size);
  const std::uint32_t mini_stream_sectors = sectors_for(mini.size(), sector_size);
  std::uint32_t stream_sectors = 0;
  for (const auto& stream : streams)
    if (stream.bytes.size() >= kCutoff) stream_sectors += sectors_for(stream.bytes.size(), sector_size);
  const std::uint32_t data_sectors = directory_sectors + mini_fat_sectors + mini_stream_sectors + stream_sectors;
  std::uint32_t fat_sectors = 0, difat_sectors = 0;
  // The FAT has to describe its own sectors and the DIFAT's too, so its size depends on itself;
  // repeat until the counts settle. With 512-byte sectors (128 entries each) and 128 data sectors,
  // the first pass gives 1 FAT sector, the second sees 129 sectors and gives 2, and the third
  // confirms 2.
  for (;;) {
    const std::uint32_t total = data_sectors + fat_sectors + difat_sectors;
    const std::uint32_t fat = sectors_for(total * 4, sector_size);
    // The header has room for 109 FAT sector numbers. A DIFAT sector holds one number fewer than
    // its size allows, because its last four bytes link to the next DIFAT sector: 127 for 512-byte
    // sectors. So 110 FAT sectors need 1 DIFAT sector.
    const std::uint32_t difat = fat > 109 ? sectors_for((fat - 109) * 4, sector_size - 4) : 0;
    if (fat == fat_sectors && difat == difat_sectors) break;
    fat_sectors = fat;
    difat_sectors = difat;
  }
  const std::uint32_t total = data_sectors + fat_sectors + difat_sectors;

  // Rounded up to whole sectors, so the slots past the last real sector stay marked free.
  std::vector<std::uint32_t> fat(fat_sectors * per_sector, kFree);
  std::uint32_t next = 0;
  // Hands out the next count sectors. A mark of 0 links them as a chain; another mark is written
  // in every slot instead. The order of the calls below is the order of the sectors in the file,
  // and their counts must add up to total.
  auto allocate = [&](std::uint32_t count, std::uint32_t mark) {
    Chain chain{count ? next : kEndOfChain, count};
    for (std::uint32_t k = 0; k < count; ++k, ++next) fat[next] = mark ? mark : (k + 1 < count ? next + 1 : kEndOfChain);
    return chain;
  };
  const Chain fat_chain = allocate(fat_sectors, kFatSector);
  const Chain difat_chain = allocate(difat_sectors, kDifatSector);
  const Chain directory = allocate(directory_sectors, 0);
  const Chain mini_fat_chain = allocate(mini_fat_sectors, 0);
  const Chain mini_stream = allocate(mini_stream_sectors, 0);
  std::vector<Chain> chains(streams.size());
  for (std::size_t i = 0; i < streams.size(); ++i)
    chains[i] = streams[i].bytes.size() >= kCutoff ? allocate(sectors_for(streams[i].bytes.size(), sector_size), 0)
                                                    : mini_chains[i];

  // The header takes up a whole sector, so sector n begins at (n + 1) * sector_size. The zero fill
  // also serves as the padding of part-filled sectors.
  Bytes out(sector_size * (std::size_t{total} + 1), 0);
  auto sector = [&](std::uint32_t n) { return out.data() + (std::size_t{n} + 1) * sector_size; };
  // Header.
  std::memcpy(out.data(), spreadsheet::kCfbSignature, 8);
  // The header fields from offset 24 on, after the signature and 16 zero bytes. They come to 52
  // bytes and so end at 76, where the list of FAT sectors starts; adding or dropping a field here
  // would shift everything after it.
  Bytes header;
  put16(header, 0x003E);
  put16(header, options.sector_shift == 12 ? 4 : 3);
  put16(header, 0xFFFE);
  put16(header, static_cast<std::uint32_t>(options.sector_shift));
  // The mini sector size as a shift: 1 << 6 is the 64 bytes used for packing above.
  put16(header, 6);
  header.resize(header.size() + 6, 0);
  // The count of directory sectors is filled in for 4096-byte sectors; the version with 512-byte
  // sectors requires zero here.
  put32(header, options.sector_shift == 12 ? directory_sectors : 0);
  put32(header, fat_sectors);
  put32(header, directory.start);
  put32(header, 0);
  put32(header, kCutoff);
  put32(header, mini_fat_chain.start);
  put32(header, mini_fat_sectors);
  put32(header, difat_chain.start);
  put32(header, difat_sectors);
  std::memcpy(out.data() + 24, header.data(), header.size());
  // FAT sector numbers: 109 in the header, the rest in DIFAT sectors.
  for (std::uint32_t i = 0; i < 109; ++i)
    set32(out, 76 + 4 * i, i < fat_sectors ? fat_chain.start + i : kFree);
  for (std::uint32_t d = 0; d < difat_sectors; ++d) {
    std::uint8_t* at = sector(difat_chain.start + d);
    for (std::size_t k = 0; k + 1 < per_sector; ++k) {
      // Continues the numbering after the header's 109 and the earlier DIFAT sectors. With
      // 512-byte sectors the second one (d = 1) starts at FAT sector 109 + 127 = 236.
      const std::size_t index = 109 + d * (per_sector - 1) + k;
      const std::uint32_t value = index < fat_sectors ? fat_chain.start + static_cast<std::uint32_t>(index) : kFree;
      for (int b = 0; b < 4; ++b) at[4 * k + b] = static_cast<std::uint8_t>(value >> (8 * b));
    }
    const std::uint32_t link = d + 1 < difat_sectors ? difat_chain.start + d + 1 : kEndOfChain;
    for (int b = 0; b < 4; ++b) at[sector_size - 4 + b] = static_cast<std::uint8_t>(link >> (8 * b));
  }
  for (std::size_t i = 0; i < fat.size(); ++i) {
    // The entry's place inside the FAT: with 128 entries per sector, entry 130 is slot 2 of the
    // second FAT sector.
    std::uint8_t* at = sector(fat_chain.start + static_cast<std::uint32_t>(i / per_sector)) + 4 * (i % per_sector);
    for (int b = 0; b < 4; ++b) at[b] = static_cast<std::uint8_t>(fat[i] >> (8 * b));
  }
  // Copies data into the chain's sectors one after another without looking at the FAT, which works
  // because allocate gives out consecutive numbers. The rest of the last sector keeps its zeros.
  auto write_chain = [&](const Chain& chain, const std::uint8_t* data, std::size_t size) {
    for (std::uint32_t k = 0; k < chain.count && size > 0; ++k) {
      const std::size_t take = std::min(size, sector_size);
      std::memcpy(sector(chain.start + k), data, take);
      data += take;
      size -= take;
    }
  };
  Bytes mini_fat_bytes;
  for (std::uint32_t value : mini_fat) put32(mini_fat_bytes, value);
  write_chain(mini_fat_chain, mini_fat_bytes.data(), mini_fat_bytes.size());
  write_chain(mini_stream, mini.data(), mini.size());
  for (std::size_t i = 0; i < streams.size(); ++i)
    if (streams[i].bytes.size() >= kCutoff) write_chain(chains[i], streams[i].bytes.data(), streams[i].bytes.size());

  // Directory: the root, then the streams; the root's members as a tree in
  // name order (or, scrambled, as a chain in reverse order).
  Bytes entries((streams.size() + 1) * spreadsheet::kEntrySize, 0);
  auto entry = [&](std::size_t id) { return entries.data() + id * spreadsheet::kEntrySize; };
  // Fills one directory entry and resets its three links to "no entry". The links must therefore
  // be set after all entries are written, or they would be wiped.
  auto write_entry = [&](std::size_t id, std::u16string_view name, std::uint8_t type, std::uint32_t start,
                         std::uint64_t size) {
    std::uint8_t* at = entry(id);
    for (std::size_t k = 0; k < name.size() && k < 31; ++k) {
      at[2 * k] = static_cast<std::uint8_t>(name[k]);
      at[2 * k + 1] = static_cast<std::uint8_t>(name[k] >> 8);
    }
    // The name's length is in bytes and includes the two-byte terminator: "Workbook" gives (8 + 1)
    // * 2 = 18. Names are cut at 31 units so that the terminator still fits in the 64-byte field.
    const std::uint32_t length = static_cast<std::uint32_t>((std::min<std::size_t>(name.size(), 31) + 1) * 2);
    at[64] = static_cast<std::uint8_t>(length);
    at[65] = static_cast<std::uint8_t>(length >> 8);
    at[66] = type;
    at[67] = 1;
    for (std::size_t field : {spreadsheet::kEntryLeft, spreadsheet::kEntryRight, spreadsheet::kEntryChild})
      for (int b = 0; b < 4; ++b) at[field + b] = 0xFF;
    for (int b = 0; b < 4; ++b) at[spreadsheet::kEntryStart + b] = static_cast<std::uint8_t>(start >> (8 * b));
    for (int b = 0; b < 8; ++b) at[spreadsheet::kEntrySize64 + b] = static_cast<std::uint8_t>(size >> (8 * b));
  };
  auto link = [&](std::size_t id, std::size_t field, std::uint32_t value) {
    for (int b = 0; b < 4; ++b) entry(id)[field + b] = static_cast<std::uint8_t>(value >> (8 * b));
  };
  // The root's start and size describe the mini stream, which is where a reader finds the content
  // of every small stream.
  write_entry(0, u"Root Entry", spreadsheet::kRootStorage, mini.empty() ? kEndOfChain : mini_stream.start, mini.size());
  for (std::size_t i = 0; i < streams.size(); ++i)
    write_entry(i + 1, streams[i].name, spreadsheet::kStream, streams[i].bytes.empty() ? kEndOfChain : chains[i].start,
                streams[i].bytes.size());
  // Holds directory ids, not stream indexes: the root is 0, so stream i has id i + 1 and the
  // comparison subtracts 1 again.
  std::vector<std::uint32_t> order(streams.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i + 1);
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return spreadsheet::cfb_name_order(streams[a - 1].name, streams[b - 1].name) < 0;
  });
  // Each entry hangs to the right of the one before, in reverse name order. A reader that visits
  // the whole tree still meets every stream, while one that searches by name order can miss them.
  if (options.scramble_directory) {
    std::reverse(order.begin(), order.end());
    if (!order.empty()) link(0, spreadsheet::kEntryChild, order.front());
    for (std::size_t i = 0; i + 1 < order.size(); ++i) link(order[i], spreadsheet::kEntryRight, order[i + 1]);
  } else {
    // Takes the middle of the sorted range as the node and builds both halves under it, so the
    // depth stays low. Three streams give the second as the root's child, with the first on its
    // left and the third on its right. An empty range answers kNoEntry, which also covers a file
    // without streams.
    std::function<std::uint32_t(std::size_t, std::size_t)> build = [&](std::size_t from, std::size_t to) {
      if (from >= to) return spreadsheet::kNoEntry;
      const std::size_t middle = (from + to) / 2;
      link(order[middle], spreadsheet::kEntryLeft, build(from, middle));
      link(order[middle], spreadsheet::kEntryRight, build(middle + 1, to));
      return order[middle];
    };
    link(0, spreadsheet::kEntryChild, build(0, order.size()));
  }
  // Comes last because link has been editing the entries in memory up to this point.
  write_chain(directory, entries.data(), entries.size());
  return out;
}

// ---- BIFF8 ------------------------------------------------------------------------

namespace {

// The length counts the body without the four bytes of type and length. It has 16 bits, so a
// caller must keep the body below 65536 bytes; long shared strings are split beforehand.
void record(Bytes& out, std::uint16_t type, const Bytes& body) {
  put16(out, type);
  put16(out, static_cast<std::uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
}

// The 16-bit count is in UTF-16 units, not in bytes or code points, and the flag byte tells the
// reader how wide each unit is.
Bytes unicode_string_body(std::string_view utf8) {
  const std::u16string text = utf16_of(utf8);
  const bool wide = needs_two_bytes(text);
  Bytes body;
  put16(body, static_cast<std::uint32_t>(text.size()));
  put8(body, wide ? 1 : 0);
  put_characters(body, text, wide);
  return body;
}

// The shared strings: the SST record and CONTINUE records of at most `limit`
// bytes each. A string's header is never split; its characters may be, the
// continuation starting with a flag byte; its runs are split anywhere.
std::vector<Bytes> shared_string_records(const std::vector<const TestCell*>& strings, std::size_t limit) {
  std::vector<Bytes> segments(1);
  put32(segments[0], static_cast<std::uint32_t>(strings.size()));
  put32(segments[0], static_cast<std::uint32_t>(strings.size()));
  for (const TestCell* cell : strings) {
    const std::u16string text = utf16_of(cell->text);
    const bool wide = needs_two_bytes(text);
    const bool rich = cell->kind == Kind::RichText;
    const std::size_t width = wide ? 2 : 1;
    Bytes header;
    put16(header, static_cast<std::uint32_t>(text.size()));
    put8(header, (wide ? 0x01 : 0) | (rich ? 0x08 : 0));
    // The number of runs belongs to the header, ahead of the characters, though the runs
    // themselves follow them.
    if (rich) put16(header, 2);
    // The header moves to a new segment unless it fits together with the first character. At a
    // limit of 8224, a one-byte plain string (3 header bytes) stays when 8220 bytes are used, and
    // moves when 8221 are.
    if (segments.back().size() + header.size() + (text.empty() ? 0 : width) > limit) segments.emplace_back();
    segments.back().insert(segments.back().end(), header.begin(), header.end());
    for (std::size_t i = 0; i < text.size();) {
      // How many whole characters still fit. With 5 bytes left and two-byte characters that is 2;
      // the odd byte stays unused, and the next round finds room for none.
      std::size_t take = std::min(text.size() - i, (limit - segments.back().size()) / width);
      if (take == 0) {
        segments.emplace_back();
        // A segment that opens in the middle of a string's characters restates their width. The
        // runs below get no such byte when they are split.
        put8(segments.back(), wide ? 1 : 0);
        continue;
      }
      put_characters(segments.back(), std::u16string_view(text).substr(i, take), wide);
      i += take;
    }
    // Two runs of four bytes, each a start position and a font index: font 0 from the start and
    // font 1 from the middle. A text of 5 units changes font at 2.
    if (rich) {
      Bytes runs;
      put16(runs, 0);
      put16(runs, 0);
      put16(runs, static_cast<std::uint32_t>(text.size() / 2));
      put16(runs, 1);
      for (std::uint8_t byte : runs) {
        if (segments.back().size() >= limit) segments.emplace_back();
        segments.back().push_back(byte);
      }
    }
  }
  return segments;
}

// The result is a position in the list of cell formats that write_biff8 and write_xlsb write as 0,
// 14, 164, 165. Changing the order in one place means changing it in all three.
std::uint32_t xls_style(Kind kind) {
  switch (kind) {
    case Kind::Date: return 1;
    case Kind::CustomDate: return 2;
    case Kind::CustomNumber: return 3;
    default: return 0;
  }
}

// An RK value for a number that is a small whole number of hundredths, if it is one.
std::optional<std::uint32_t> rk_of(double value, bool integer) {
  const double scaled = integer ? value : value * 100;
  if (scaled != std::floor(scaled) || std::fabs(scaled) >= (1 << 29)) return std::nullopt;
  const auto whole = static_cast<std::int32_t>(scaled);
  // Multiplying by 100 may round to a whole number by chance, so the division a reader will do
  // must give back exactly the same double. A value such as 0.29 already fails above, as 0.29 *
  // 100 comes out just under 29.
  if (!integer && whole / 100.0 != value) return std::nullopt;
  return (static_cast<std::uint32_t>(whole) << 2) | 2u | (integer ? 0u : 1u);
}

Bytes cell_head(std::uint64_t row, std::uint64_t column, std::uint32_t style) {
  Bytes body;
  put16(body, static_cast<std::uint32_t>(row));
  put16(body, static_cast<std::uint32_t>(column));
  put16(body, style);
  return body;
}

// The result is the eight-byte value field of the record: a double, or, when its last two bytes
// are 0xFF, a tagged value whose first byte is 0 for text, 1 for a boolean and 2 for an error.
// Text does not fit there, so it follows in a STRING record, which must come directly after the
// formula.
void formula(Bytes& out, std::uint64_t row, std::uint64_t column, const Bytes& result, const TestCell* text_result) {
  Bytes body = cell_head(row, column, 0);
  body.insert(body.end(), result.begin(), result.end());
  put16(body, 0);                          // flags
  put32(body, 0);                          // cache
  put16(body, 3);                          // the formula: the integer 2
  body.insert(body.end(), {0x1E, 0x02, 0x00});
  record(out, 0x0006, body);
  if (text_result) record(out, 0x0207, unicode_string_body(text_result->text));
}

void write_sheet_cells(Bytes& out, const TestSheet& sheet, const std::vector<const TestCell*>& shared) {
  const auto placed = placed_cells(sheet);
  for (std::size_t i = 0; i < placed.size(); ++i) {
    const TestCell& cell = *placed[i].cell;
    const std::uint64_t row = placed[i].row, column = placed[i].column;
    switch (cell.kind) {
      case Kind::Integer: {
        // Neighbours in one row go in one MULRK record.
        std::size_t last = i;
        // Extends the run while the next cell is an integer in the next column of the same row.
        // This looks at neighbours in the placed list, so it depends on their order there.
        while (last + 1 < placed.size() && placed[last + 1].row == row &&
               placed[last + 1].column == placed[last].column + 1 && placed[last + 1].cell->kind == Kind::Integer)
          ++last;
        if (last == i) {
          Bytes body = cell_head(row, column, 0);
          // The optional is read unchecked here and in the run below, so an Integer cell must hold
          // a whole number of magnitude below 2^29.
          put32(body, *rk_of(cell.number, true));
          record(out, 0x027E, body);
          break;
        }
        Bytes body;
        put16(body, static_cast<std::uint32_t>(row));
        put16(body, static_cast<std::uint32_t>(column));
        for (std::size_t k = i; k <= last; ++k) {
          put16(body, 0);
          put32(body, *rk_of(placed[k].cell->number, true));
        }
        // A MULRK ends with its last column, from which a reader gets the number of cells. Three
        // cells in columns 1 to 3 make a body of 2 + 2 + 3 * 6 + 2 = 24 bytes.
        put16(body, static_cast<std::uint32_t>(placed[last].column));
        record(out, 0x00BD, body);
        // The loop's own increment then steps past the cells already written.
        i = last;
        break;
      }
      case Kind::Text:
      case Kind::RichText: {
        Bytes body = cell_head(row, column, 0);
        put32(body, shared_index(shared, cell));
        record(out, 0x00FD, body);
        break;
      }
      case Kind::InlineText:
      case Kind::IsoDateTime:
      case Kind::Duration: {
        Bytes body = cell_head(row, column, 0);
        Bytes text = unicode_string_body(cell.text);
        body.insert(body.end(), text.begin(), text.end());
        record(out, 0x0204, body);
        break;
      }
      case Kind::Boolean:
      case Kind::Error: {
        Bytes body = cell_head(row, column, 0);
        // One record type serves both kinds: the first byte is the value or the error code, the
        // second tells which of the two it is.
        put8(body, cell.kind == Kind::Error ? 0x07 : (cell.flag ? 1 : 0));
        put8(body, cell.kind == Kind::Error ? 1 : 0);
        record(out, 0x0205, body);
        break;
      }
      case Kind::FormulaNumber: {
        Bytes result;
        put_double(result, cell.number);
        formula(out, row, column, result, nullptr);
        break;
      }
      case Kind::FormulaText: formula(out, row, column, {0, 0, 0, 0, 0, 0, 0xFF, 0xFF}, &cell); break;
      case Kind::FormulaBoolean:
        formula(out, row, column, {1, 0, static_cast<std::uint8_t>(cell.flag ? 1 : 0), 0, 0, 0, 0xFF, 0xFF}, nullptr);
        break;
      case Kind::FormulaError: formula(out, row, column, {2, 0, 0x07, 0, 0, 0, 0xFF, 0xFF}, nullptr); break;
      // Plain numbers, the dates, CustomNumber and FormulaNoValue end up here. Just Kind::Number
      // tries the short RK form; the others are stored as full doubles, and the style is what
      // makes a serial a date.
      default: {
        const auto rk = cell.kind == Kind::Number ? rk_of(cell.number, false) : std::nullopt;
        Bytes body = cell_head(row, column, xls_style(cell.kind));
        if (rk) {
          put32(body, *rk);
          record(out, 0x027E, body);
        } else {
          put_double(body, cell.number);
          record(out, 0x0203, body);
        }
      }
    }
  }
}

Bytes bof(std::uint32_t kind) {
  Bytes body;
  put16(body, 0x0600);
  put16(body, kind);
  put16(body, 0x0DBB);
  put16(body, 0x07CC);
  put32(body, 0);
  put32(body, 0x06);
  return body;
}

}  // namespace

// Writes the workbook-wide records first and the sheets after them. Each sheet's position is
// unknown when its entry in the globals is written, so a zero is put there and replaced once the
// sheet starts.
Bytes write_biff8(const TestWorkbook& workbook, std::size_t record_limit, std::size_t padding) {
  const std::vector<const TestCell*> shared = shared_strings(workbook);

  Bytes out;
  record(out, 0x0809, bof(0x0005));
  if (workbook.date1904) record(out, 0x0022, {1, 0});
  // These ids are what the format records below refer to; 164 is where custom number formats
  // begin.
  for (auto [id, code] : {std::pair{164, "dd/mm/yyyy hh:mm"}, std::pair{165, "#,##0.00"}}) {
    Bytes body;
    put16(body, static_cast<std::uint32_t>(id));
    Bytes text = unicode_string_body(code);
    body.insert(body.end(), text.begin(), text.end());
    record(out, 0x041E, body);
  }
  // Cells name these records by position, so the order must match xls_style.
  for (std::uint32_t format : {0u, 14u, 164u, 165u}) {
    Bytes body;
    put16(body, 0);
    put16(body, format);
    body.resize(20, 0);
    record(out, 0x00E0, body);
  }
  std::vector<std::size_t> offsets_at;
  for (const auto& sheet : workbook.sheets) {
    Bytes body;
    // The position field opens the body, so it lies past the four bytes of record type and length.
    // This must be noted before record() appends to out.
    offsets_at.push_back(out.size() + 4);
    put32(body, 0);
    put8(body, sheet.hidden ? 1 : 0);
    put8(body, 0);
    const std::u16string name = utf16_of(sheet.name);
    const bool wide = needs_two_bytes(name);
    // The length of a sheet name has one byte here, unlike the 16-bit count of other strings, so a
    // name must stay within 255 units.
    put8(body, static_cast<std::uint32_t>(name.size()));
    put8(body, wide ? 1 : 0);
    put_characters(body, name, wide);
    record(out, 0x0085, body);
  }
  const auto segments = shared_string_records(shared, record_limit);
  record(out, 0x00FC, segments[0]);
  for (std::size_t i = 1; i < segments.size(); ++i) record(out, 0x003C, segments[i]);
  record(out, 0x000A, {});
  for (std::size_t s = 0; s < workbook.sheets.size(); ++s) {
    // Counts from the start of the stream, which is also the start of out, and points at the
    // sheet's opening record.
    set32(out, offsets_at[s], static_cast<std::uint32_t>(out.size()));
    record(out, 0x0809, bof(0x0010));
    write_sheet_cells(out, workbook.sheets[s], shared);
    record(out, 0x000A, {});
  }
  // The padding follows the last end-of-file record. Enough of it takes the stream to 4096 bytes,
  // at which make_cfb moves it from the mini stream to sectors of its own.
  out.resize(out.size() + padding, 0);
  return out;
}

// The two 200-byte streams lie below the cutoff, so the file has a mini stream even when the
// workbook itself is large.
Bytes write_xls(const TestWorkbook& workbook, const XlsOptions& options) {
  Bytes summary(200, 0);  // a neighbour in the directory, as real files have
  return make_cfb({{u"Workbook", write_biff8(workbook, options.record_limit, options.stream_padding)},
                   {u"\x05SummaryInformation", summary},
                   {u"\x05DocumentSummaryInformation", summary}},
                  {options.sector_shift, options.scramble_directory});
}

// ---- BIFF12 -----------------------------------------------------------------------

namespace {

// Type and length are stored in groups of 7 bits, lowest first, with the high bit set while more
// follow. Type 156 becomes 0x9C 0x01, and a length of 300 becomes 0xAC 0x02. Zero still takes one
// byte. A type must stay below 2^14 and a length below 2^28 to fit their groups.
void record12(std::string& out, std::uint32_t type, const Bytes& body = {}) {
  auto varint = [&](std::uint32_t value, int groups) {
    for (int i = 0; i < groups; ++i) {
      const std::uint8_t low = value & 0x7F;
      value >>= 7;
      out.push_back(static_cast<char>(low | (value ? 0x80 : 0)));
      if (!value) break;
    }
  };
  varint(type, 2);
  varint(static_cast<std::uint32_t>(body.size()), 4);
  out.append(body.begin(), body.end());
}

// Unlike the BIFF8 strings, these have a 32-bit count, no width flag and two bytes for every unit.
void wide_string(Bytes& out, std::string_view utf8) {
  const std::u16string text = utf16_of(utf8);
  put32(out, static_cast<std::uint32_t>(text.size()));
  put_characters(out, text, true);
}

// A cell carries no row number; it belongs to the row record that came before it.
Bytes cell12(std::uint64_t column, std::uint32_t style) {
  Bytes body;
  put32(body, static_cast<std::uint32_t>(column));
  put32(body, style);
  return body;
}

// Must follow the cached result in the body. With both lengths at zero, the cell holds its last
// value and no formula to recalculate.
void formula_tail(Bytes& body) {
  put16(body, 0);  // flags
  put32(body, 0);  // no parsed formula
  put32(body, 0);  // no extra data
}

std::string sheet_bin(const TestSheet& sheet, const std::vector<const TestCell*>& shared) {
  std::string out;
  record12(out, 129);
  record12(out, 145);
  // No real row has this number, so the first cell opens a row record even when it is in row 0.
  std::uint64_t row = UINT64_MAX;
  for (const auto& placed : placed_cells(sheet)) {
    const TestCell& cell = *placed.cell;
    // A new row record starts whenever the row changes, so the cells of one row have to come
    // together in the placed list.
    if (placed.row != row) {
      row = placed.row;
      Bytes header;
      put32(header, static_cast<std::uint32_t>(row));
      put32(header, 0);
      put16(header, 300);
      put16(header, 0);
      put8(header, 0);
      put32(header, 0);
      record12(out, 0, header);
    }
    Bytes body = cell12(placed.column, xls_style(cell.kind));
    switch (cell.kind) {
      case Kind::Integer:
        put32(body, *rk_of(cell.number, true));
        record12(out, 2, body);
        break;
      case Kind::Text:
      case Kind::RichText: {
        put32(body, shared_index(shared, cell));
        record12(out, 7, body);
        break;
      }
      case Kind::InlineText:
        wide_string(body, cell.text);
        record12(out, 6, body);
        break;
      case Kind::IsoDateTime:
      case Kind::Duration:  // a rich string cell holding the text
        put8(body, 0);
        wide_string(body, cell.text);
        record12(out, 62, body);
        break;
      case Kind::Boolean:
        put8(body, cell.flag ? 1 : 0);
        record12(out, 4, body);
        break;
      case Kind::Error:
        put8(body, 0x07);
        record12(out, 3, body);
        break;
      case Kind::FormulaNumber:
        put_double(body, cell.number);
        formula_tail(body);
        record12(out, 9, body);
        break;
      case Kind::FormulaText:
        wide_string(body, cell.text);
        formula_tail(body);
        record12(out, 8, body);
        break;
      case Kind::FormulaBoolean:
        put8(body, cell.flag ? 1 : 0);
        formula_tail(body);
        record12(out, 10, body);
        break;
      case Kind::FormulaError:
        put8(body, 0x07);
        formula_tail(body);
        record12(out, 11, body);
        break;
      // Plain numbers are stored as doubles here, without the RK attempt made for xls.
      // FormulaNoValue is written this way too.
      default:
        put_double(body, cell.number);
        record12(out, 5, body);
        break;
    }
  }
  record12(out, 146);
  record12(out, 130);
  return out;
}

// A parent of 0xFFFF marks a base style, which has no parent itself; the cell formats pass 0 to
// refer to the first base style.
Bytes xf12(std::uint32_t parent, std::uint32_t format) {
  Bytes body;
  put16(body, parent);
  put16(body, format);
  body.resize(16, 0);
  return body;
}

}  // namespace

// Builds each part in memory and zips them at the end. The parts find each other through
// relationship ids, so an id written in the workbook part must appear in its relationships with
// the matching target.
Bytes write_xlsb(const TestWorkbook& workbook) {
  const std::vector<const TestCell*> shared = shared_strings(workbook);

  std::string book;
  record12(book, 131);
  Bytes properties;
  put32(properties, workbook.date1904 ? 1 : 0);
  put32(properties, 0);
  wide_string(properties, "");
  record12(book, 153, properties);
  record12(book, 143);
  std::string rels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Relationships "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  const std::string kind = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  std::vector<ZipPart> sheets;
  for (std::size_t s = 0; s < workbook.sheets.size(); ++s) {
    const std::string number = std::to_string(s + 1);
    Bytes bundle;
    put32(bundle, workbook.sheets[s].hidden ? 1 : 0);
    put32(bundle, static_cast<std::uint32_t>(s + 1));
    // Must equal the Id added to rels just below: the first sheet is "rId1" in both and leads to
    // worksheets/sheet1.bin.
    wide_string(bundle, "rId" + number);
    wide_string(bundle, workbook.sheets[s].name);
    record12(book, 156, bundle);
    rels += "<Relationship Id=\"rId" + number + "\" Type=\"" + kind + "worksheet\" Target=\"worksheets/sheet" + number +
            ".bin\"/>";
    sheets.push_back({"xl/worksheets/sheet" + number + ".bin", sheet_bin(workbook.sheets[s], shared)});
  }
  record12(book, 144);
  record12(book, 132);
  // The letter endings keep these two ids apart from the numbered ones of the sheets.
  rels += "<Relationship Id=\"rIdS\" Type=\"" + kind + "styles\" Target=\"styles.bin\"/><Relationship Id=\"rIdT\" Type=\"" +
          kind + "sharedStrings\" Target=\"sharedStrings.bin\"/></Relationships>";

  std::string styles;
  record12(styles, 278);
  // The count, low byte first, of the format records up to the closing one. The lists of base
  // styles (1) and cell formats (4) below open the same way, so adding an entry means raising its
  // count.
  record12(styles, 615, {2, 0, 0, 0});
  for (auto [id, code] : {std::pair{164, "dd/mm/yyyy hh:mm"}, std::pair{165, "#,##0.00"}}) {
    Bytes body;
    put16(body, static_cast<std::uint32_t>(id));
    wide_string(body, code);
    record12(styles, 44, body);
  }
  record12(styles, 616);
  record12(styles, 626, {1, 0, 0, 0});
  record12(styles, 47, xf12(0xFFFF, 0));
  record12(styles, 627);
  record12(styles, 617, {4, 0, 0, 0});
  // The same order as in write_biff8, since both formats take their style numbers from xls_style.
  for (std::uint32_t format : {0u, 14u, 164u, 165u}) record12(styles, 47, xf12(0, format));
  record12(styles, 618);
  record12(styles, 279);

  std::string strings;
  Bytes counts;
  put32(counts, static_cast<std::uint32_t>(shared.size()));
  put32(counts, static_cast<std::uint32_t>(shared.size()));
  record12(strings, 159, counts);
  // A string's place in this list is the index that shared_index gives its cells, so the order
  // must not change.
  for (const TestCell* cell : shared) {
    Bytes item;
    const bool rich = cell->kind == Kind::RichText;
    put8(item, rich ? 1 : 0);
    wide_string(item, cell->text);
    // The same two halves as in the xls strings, but the runs have a 32-bit count and come after
    // the text along with it.
    if (rich) {
      put32(item, 2);
      put16(item, 0);
      put16(item, 0);
      put16(item, static_cast<std::uint32_t>(utf16_of(cell->text).size() / 2));
      put16(item, 1);
    }
    record12(strings, 19, item);
  }
  record12(strings, 160);

  const std::string types =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Types "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"bin\" ContentType=\"application/vnd.ms-excel.sheet.binary.macroEnabled.main\"/></Types>";
  const std::string root_rels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Relationships "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"" +
      kind + "officeDocument\" Target=\"xl/workbook.bin\"/></Relationships>";
  std::vector<ZipPart> parts = {{"[Content_Types].xml", types},     {"_rels/.rels", root_rels},
                                {"xl/workbook.bin", book},          {"xl/_rels/workbook.bin.rels", rels},
                                {"xl/styles.bin", styles},          {"xl/sharedStrings.bin", strings}};
  for (auto& sheet : sheets) parts.push_back(std::move(sheet));
  return make_zip(parts);
}

}  // namespace testing_support
