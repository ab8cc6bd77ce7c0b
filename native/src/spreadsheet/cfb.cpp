/*
 * Reads streams out of a compound file held in memory, and can rebuild the links of its directory.
 * read_cfb_layout checks the header, gathers the allocation table (FAT) and then the position of
 * each directory entry; both CompoundFile and the repair start from that. A stream is found by
 * name in the root's tree and read by following its chain, through the FAT or, for small streams,
 * the mini FAT. Numbers taken from the file are checked before they are used as positions, and
 * each walk has an end even when links form a loop. CompoundFile only views the bytes, so they
 * must outlive it.
 */
#include "spreadsheet/cfb.hpp"

#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>

#include "spreadsheet/byte_reader.hpp"

namespace spreadsheet {

using lib::fail;

namespace {

constexpr std::size_t kHeaderSize = 512;
// The sector numbers that fit in the header: from byte 76, 109 of four bytes each end exactly at
// 512.
constexpr std::size_t kHeaderFatEntries = 109;
// This walk doesn't remember the sectors it has seen, so the count is what ends a loop.
constexpr int kMaxDifatSectors = 10'000;
constexpr std::size_t kMiniSectorSize = 64;

std::string damaged_directory() { return "Its directory is damaged."; }

// The upper case of every UTF-16 code unit as the directory order wants it:
// ASCII letters only up to 180; above, the Unicode upper-case mapping when it
// is exactly one character below 0x10000; surrogates unchanged.
const std::array<char16_t, 0x10000>& upper_case_units() {
  // Built once, on the first comparison, and shared from then on.
  static const auto table = [] {
    std::array<char16_t, 0x10000> upper{};
    for (std::uint32_t unit = 0; unit < 0x10000; ++unit) {
      char16_t mapped = static_cast<char16_t>(unit);
      if (unit <= 180) {
        if (unit >= 'a' && unit <= 'z') mapped = static_cast<char16_t>(unit - 'a' + 'A');
      } else if (unit < 0xD800 || unit > 0xDFFF) {
        UChar source[1] = {static_cast<UChar>(unit)};
        UChar result[4];
        UErrorCode status = U_ZERO_ERROR;
        // The empty locale keeps the result independent of the computer's language. A unit whose
        // upper case is longer, such as ß with "SS", stays as it is.
        int32_t length = u_strToUpper(result, 4, source, 1, "", &status);
        if (U_SUCCESS(status) && length == 1 && !U16_IS_SURROGATE(result[0])) mapped = result[0];
      }
      upper[unit] = mapped;
    }
    return upper;
  }();
  return table;
}

// The units of a chain through an allocation table, in order, up to
// `max_units` of them: it ends at a special value. A chain that leaves the
// table or comes back to a unit (a loop) is damage, so no unit is read twice.
lib::Result<std::vector<std::uint32_t>> follow_chain(std::uint32_t start, const std::vector<std::uint32_t>& table,
                                                     std::uint64_t max_units) {
  std::vector<std::uint32_t> units;
  // One flag for each table entry is what detects a loop. A start that is already a special value
  // gives an empty chain, not a failure.
  std::vector<bool> seen(table.size());
  for (std::uint32_t at = start; at < kFirstSpecialSector && units.size() < max_units; at = table[at]) {
    // The range has to be checked first, as both the flag and the loop's next step index by this
    // number.
    if (at >= table.size() || seen[at]) return fail("A chain of sectors in it is damaged.");
    seen[at] = true;
    units.push_back(at);
  }
  return units;
}

// `size` bytes of the chain from `start`, in units of `unit` bytes that
// `unit_at` finds (null when a unit lies outside its bytes).
template <class UnitAt>
lib::Result<std::vector<std::uint8_t>> read_chain(std::uint32_t start, std::uint64_t size,
                                                  const std::vector<std::uint32_t>& table, std::size_t unit,
                                                  UnitAt unit_at) {
  // Rounds up: 1,000 bytes in units of 512 need 2. The chain is followed no further than that, so
  // damage beyond the needed part doesn't matter.
  auto units = follow_chain(start, table, (size + unit - 1) / unit);
  if (!units) return units.failure();
  // Comes before any memory is taken, so a size the chain can't fill is refused here, however
  // large it claims to be.
  if (static_cast<std::uint64_t>(units->size()) * unit < size) return fail("A stream in it is cut short.");
  for (std::uint32_t at : *units)
    if (!unit_at(at)) return fail("A stream in it reaches past the end of the file.");
  // Distinct units, all inside their bytes: the size is bounded by those bytes.
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(size));
  for (std::uint32_t at : *units) {
    const std::uint8_t* bytes = unit_at(at);
    // The last unit is usually used in part: of 1,000 bytes the second unit of 512 gives 488.
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(unit, size - out.size()));
    out.insert(out.end(), bytes, bytes + take);
  }
  return out;
}

}  // namespace

bool has_cfb_signature(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= sizeof kCfbSignature && std::memcmp(bytes.data(), kCfbSignature, sizeof kCfbSignature) == 0;
}

std::u16string cfb_entry_name(std::span<const std::uint8_t> entry) {
  // The length is in bytes and includes the closing null, so 10 means four characters, and under 4
  // there is no name. The limit of 31 keeps a wrong length from reading past the name field.
  const std::uint16_t length = le16(&entry[kEntryNameLength]);
  if (length < 4) return {};
  const std::size_t units = std::min<std::size_t>(length / 2 - 1, 31);
  std::u16string name(units, u'\0');
  for (std::size_t i = 0; i < units; ++i) name[i] = static_cast<char16_t>(le16(&entry[2 * i]));
  return name;
}

std::strong_ordering cfb_name_order(std::u16string_view a, std::u16string_view b) {
  // A shorter name comes first whatever its letters, so "Z" stands before "AA". Search and repair
  // both use this order; changing it for one alone would make entries impossible to find.
  if (a.size() != b.size()) return a.size() <=> b.size();
  const auto& upper = upper_case_units();
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper[a[i]] != upper[b[i]]) return upper[a[i]] <=> upper[b[i]];
  return std::strong_ordering::equal;
}

lib::Result<CfbLayout> read_cfb_layout(std::span<const std::uint8_t> bytes) {
  if (!has_cfb_signature(bytes)) return fail("It isn't a compound file.");
  // From here on the fixed header positions, the last of which ends at byte 512, can be read
  // without further checks.
  if (bytes.size() < kHeaderSize) return fail("Its header is cut short.");
  const std::uint16_t shift = le16(&bytes[30]);
  // Sectors of 512 to 4,096 bytes. The bound also keeps the shift and the divisions below
  // meaningful.
  if (shift < 9 || shift > 12) return fail("Its sector size can't be read.");
  CfbLayout layout;
  layout.sector_size = 1u << shift;
  const std::size_t sector_size = layout.sector_size;
  const std::size_t per_sector = sector_size / 4;
  // The header takes the place of one sector, so sector n begins at (n + 1) times the size and
  // ends at (n + 2) times it: with 512, sector 0 is bytes 512 to 1,023. Computed in 64 bits, as a
  // large number from the file would wrap in 32.
  auto inside = [&](std::uint32_t sector) { return (static_cast<std::uint64_t>(sector) + 2) * sector_size <= bytes.size(); };
  auto at = [&](std::uint32_t sector) { return bytes.data() + (static_cast<std::size_t>(sector) + 1) * sector_size; };

  // The FAT needs no entries for sectors beyond the file: a chain that reaches
  // them fails either way. Keeping only these bounds the table by the file.
  const std::size_t sectors_in_file = bytes.size() / sector_size >= 1 ? bytes.size() / sector_size - 1 : 0;
  // Rounded up to whole table sectors: a file of 200 sectors of 512 bytes, with 128 entries to a
  // table sector, keeps 256 entries.
  const std::size_t fat_cap = (sectors_in_file / per_sector + 1) * per_sector;
  auto add_fat_sector = [&](std::uint32_t sector) {
    // Special values mark unused slots and count as success. Only a real number outside the file
    // is a failure, and that is still checked once the table is full.
    if (sector >= kFirstSpecialSector) return true;
    if (!inside(sector)) return false;
    if (layout.fat.size() < fat_cap)
      for (std::size_t i = 0; i < per_sector; ++i) layout.fat.push_back(le32(at(sector) + 4 * i));
    return true;
  };
  const std::string fat_outside = "Its allocation table lies outside the file.";
  for (std::size_t i = 0; i < kHeaderFatEntries; ++i)
    if (!add_fat_sector(le32(&bytes[76 + 4 * i]))) return fail(fat_outside);
  std::uint32_t difat = le32(&bytes[68]);
  for (int count = 0; difat < kFirstSpecialSector && count < kMaxDifatSectors; ++count) {
    if (!inside(difat)) return fail(fat_outside);
    const std::uint8_t* sector = at(difat);
    // The last four bytes of such a sector aren't a table sector but the number of the next one in
    // this list: with 512 bytes, 127 entries and one link.
    for (std::size_t i = 0; i + 1 < per_sector; ++i)
      if (!add_fat_sector(le32(sector + 4 * i))) return fail(fat_outside);
    difat = le32(sector + sector_size - 4);
  }

  std::uint32_t directory = le32(&bytes[48]);
  std::size_t steps = 0;
  while (directory < kFirstSpecialSector) {
    // The table must be complete by now, as the directory's own chain runs through it. The step
    // count ends a loop, and the check that the sector is inside the file lets entries be read
    // later without one.
    if (directory >= layout.fat.size() || ++steps > layout.fat.size() + 1 || !inside(directory))
      return fail(damaged_directory());
    const std::size_t offset = (static_cast<std::size_t>(directory) + 1) * sector_size;
    // Positions in the file are stored, in chain order, so an entry's number in the directory is
    // its index in this list.
    for (std::size_t i = 0; i < sector_size / kEntrySize; ++i) layout.entries.push_back(offset + i * kEntrySize);
    directory = layout.fat[directory];
  }
  return layout;
}

// ---- CompoundFile ---------------------------------------------------------------

lib::Result<CompoundFile> CompoundFile::open(std::span<const std::uint8_t> bytes) {
  auto layout = read_cfb_layout(bytes);
  if (!layout) return layout.failure();
  // Entry 0 has to be the root: the search starts at its child and the mini stream is its stream,
  // and both read it without asking again.
  if (layout->entries.empty() || bytes[layout->entries[0] + kEntryType] != kRootStorage) return fail(damaged_directory());
  CompoundFile file(bytes, std::move(*layout));
  // Streams smaller than this are kept in the mini stream, in units of 64 bytes.
  file.mini_cutoff_ = le32(&bytes[56]);
  return file;
}

// The number isn't checked here; callers pass 0, or one already compared with the number of
// entries.
std::span<const std::uint8_t> CompoundFile::entry(std::uint32_t id) const {
  return bytes_.subspan(layout_.entries[id], kEntrySize);
}

std::optional<std::uint32_t> CompoundFile::find_stream(std::u16string_view name) const {
  // Starts at the root's child and follows only sibling links, so a stream inside another storage
  // isn't found.
  std::uint32_t node = le32(&entry(0)[kEntryChild]);
  std::size_t steps = 0;
  while (node != kNoEntry) {
    // More steps than there are entries means the links run in a circle. A broken tree gives the
    // same answer as a missing name.
    if (node >= layout_.entries.size() || ++steps > layout_.entries.size()) return std::nullopt;
    auto candidate = entry(node);
    auto order = cfb_name_order(name, cfb_entry_name(candidate));
    // A storage of the wanted name doesn't count as a stream, and the search ends there.
    if (order == 0) return candidate[kEntryType] == kStream ? std::optional<std::uint32_t>(node) : std::nullopt;
    node = le32(&candidate[order < 0 ? kEntryLeft : kEntryRight]);
  }
  return std::nullopt;
}

// Null for a sector that isn't wholly inside the file, so each caller can report it in its own
// words.
const std::uint8_t* CompoundFile::sector_at(std::uint32_t sector) const {
  const std::size_t sector_size = layout_.sector_size;
  if ((static_cast<std::uint64_t>(sector) + 2) * sector_size > bytes_.size()) return nullptr;
  return bytes_.data() + (static_cast<std::size_t>(sector) + 1) * sector_size;
}

std::uint64_t CompoundFile::stream_size(std::span<const std::uint8_t> entry) const {
  const std::uint64_t size = le64(&entry[kEntrySize64]);
  // Files of 512-byte sectors may leave the high half unset.
  return layout_.sector_size == 512 ? size & 0xFFFFFFFFu : size;
}

lib::Status CompoundFile::load_mini_stream() {
  // Set before the work, so loading is tried only once. After a failure the tables stay
  // incomplete, and later reads that need mini sectors fail on their own checks.
  mini_loaded_ = true;
  auto sector_at = [this](std::uint32_t sector) { return this->sector_at(sector); };
  // The mini FAT is a regular chain of its own; the mini stream is the root
  // entry's stream.
  auto table = follow_chain(le32(&bytes_[60]), layout_.fat, UINT64_MAX);
  if (!table) return table.failure();
  for (std::uint32_t sector : *table) {
    const std::uint8_t* bytes = sector_at(sector);
    if (!bytes) return fail("Its mini allocation table lies outside the file.");
    for (std::size_t i = 0; i < layout_.sector_size; i += 4) mini_fat_.push_back(le32(bytes + i));
  }
  auto root = entry(0);
  // Always read through the regular table, whatever its size. read_stream would send a root stream
  // below the cutoff to the mini stream, which is the very thing being loaded.
  auto stream = read_chain(le32(&root[kEntryStart]), stream_size(root), layout_.fat, layout_.sector_size, sector_at);
  if (!stream) return stream.failure();
  mini_stream_ = std::move(*stream);
  return {};
}

lib::Result<std::vector<std::uint8_t>> CompoundFile::read_stream(std::uint32_t id) {
  auto stream = entry(id);
  const std::uint64_t size = stream_size(stream);
  const std::uint32_t start = le32(&stream[kEntryStart]);
  // The size decides which table the start number belongs to; the same number means a different
  // place in each.
  if (size >= mini_cutoff_)
    return read_chain(start, size, layout_.fat, layout_.sector_size,
                      [this](std::uint32_t sector) { return sector_at(sector); });
  // Loaded only when a small stream is asked for, so damage to the mini tables doesn't stop the
  // large ones from being read.
  if (!mini_loaded_)
    if (auto loaded = load_mini_stream(); !loaded) return loaded.failure();
  auto mini_at = [this](std::uint32_t sector) -> const std::uint8_t* {
    // Unlike regular sectors, these have no header before them: mini sector 3 is bytes 192 to 255
    // of the mini stream.
    if ((static_cast<std::uint64_t>(sector) + 1) * kMiniSectorSize > mini_stream_.size()) return nullptr;
    return mini_stream_.data() + static_cast<std::size_t>(sector) * kMiniSectorSize;
  };
  return read_chain(start, size, mini_fat_, kMiniSectorSize, mini_at);
}

// ---- the directory repair ---------------------------------------------------------

std::optional<std::vector<std::uint8_t>> repair_cfb_directory(std::span<const std::uint8_t> bytes) {
  // Turns each storage's tree into a plain sorted list: the child link names the first member,
  // each right link the next, and left links are empty. Members C, A and B become A, then B, then
  // C. The search needs no balance, only the order, so it works on such a list. Stream contents
  // and names stay as they are.
  auto layout = read_cfb_layout(bytes);
  if (!layout) return std::nullopt;
  const auto& entries = layout->entries;
  // Links are read from the original and written to the copy only, so the walk never meets one
  // that was already changed.
  std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
  auto entry_in = [&](std::uint32_t id) { return bytes.subspan(entries[id], kEntrySize); };
  auto write32 = [&](std::uint32_t id, std::size_t field, std::uint32_t value) {
    std::uint8_t* at = &copy[entries[id] + field];
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
  };

  // In a sound file every entry is in one tree; a damaged one may share
  // members between storages. Gathering stops well before that could take
  // time without end.
  const std::size_t max_gathered = 4 * entries.size() + 4096;
  std::size_t gathered_total = 0;
  // Noting the storage instead of a plain flag saves clearing the list for each storage. The
  // starting value can't be mistaken for one, as storage numbers are below the number of entries.
  std::vector<std::uint32_t> gathered_by(entries.size(), kNoEntry);  // the storage that last gathered it
  std::vector<std::uint32_t> to_visit, members;
  for (std::uint32_t storage = 0; storage < entries.size(); ++storage) {
    auto entry = entry_in(storage);
    const std::uint8_t type = entry[kEntryType];
    const std::uint32_t child = le32(&entry[kEntryChild]);
    if ((type != kStorage && type != kRootStorage) || child == kNoEntry) continue;
    to_visit.assign(1, child);
    members.clear();
    while (!to_visit.empty()) {
      const std::uint32_t id = to_visit.back();
      to_visit.pop_back();
      // With a link that leads nowhere, the members behind it can't be known, so the whole repair
      // is given up instead of losing them.
      if (id >= entries.size()) return std::nullopt;
      // Reached twice within one storage: a loop or a doubled link, which the new list resolves by
      // naming the entry once.
      if (gathered_by[id] == storage) continue;
      if (++gathered_total > max_gathered) return std::nullopt;
      gathered_by[id] = storage;
      members.push_back(id);
      // Only siblings are followed. The members of a storage found here are gathered when the
      // outer loop comes to that storage.
      for (std::size_t field : {kEntryLeft, kEntryRight})
        if (std::uint32_t sibling = le32(&entry_in(id)[field]); sibling != kNoEntry) to_visit.push_back(sibling);
    }
    // Members of equal name keep their directory order.
    std::sort(members.begin(), members.end());
    std::vector<std::pair<std::u16string, std::uint32_t>> named;
    for (std::uint32_t id : members) named.emplace_back(cfb_entry_name(entry_in(id)), id);
    std::stable_sort(named.begin(), named.end(),
                     [](const auto& a, const auto& b) { return cfb_name_order(a.first, b.first) < 0; });
    for (std::size_t i = 0; i < named.size(); ++i) members[i] = named[i].second;
    // There is at least one member: the child link wasn't empty, and its entry was either gathered
    // or ended the repair.
    write32(storage, kEntryChild, members.front());
    for (std::size_t i = 0; i < members.size(); ++i) {
      // 1 is black in the compound file format. With every member black, no red entry can follow
      // another, which the format's tree rules forbid.
      copy[entries[members[i]] + kEntryColour] = 1;
      write32(members[i], kEntryLeft, kNoEntry);
      write32(members[i], kEntryRight, i + 1 < members.size() ? members[i + 1] : kNoEntry);
    }
  }
  return copy;
}

}  // namespace spreadsheet
