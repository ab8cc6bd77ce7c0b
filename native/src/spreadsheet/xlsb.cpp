// The binary workbook (xlsb): a zip package like xlsx, whose workbook, sheet,
// shared-strings and styles parts are streams of BIFF12 records. A record is a
// type and a size, each a little-endian number of 7-bit groups (the high bit
// says another group follows), then its bytes.
#include <vector>

#include "lib/text.hpp"
#include "spreadsheet/byte_reader.hpp"
#include "spreadsheet/limits.hpp"
#include "spreadsheet/number_formats.hpp"
#include "spreadsheet/ooxml.hpp"
#include "spreadsheet/workbook.hpp"

namespace spreadsheet {

using lib::fail;

// Named apart from the other formats' readers: the files of a module are
// compiled together, and each format has its own Record, SheetEntry, kXf...
namespace xlsb {
namespace {

// Record types.
enum : std::uint32_t {
  kRowHeader = 0,
  kCellBlank = 1,
  kCellRk = 2,
  kCellError = 3,
  kCellBool = 4,
  kCellReal = 5,
  kCellString = 6,
  kCellSharedString = 7,
  kFormulaString = 8,
  kFormulaNumber = 9,
  kFormulaBool = 10,
  kFormulaError = 11,
  kSharedStringItem = 19,
  kFormat = 44,
  kXf = 47,
  kCellRichString = 62,
  kWorkbookProperties = 153,
  kSheetBundle = 156,
  kBeginCellXfs = 617,
  kEndCellXfs = 618,
};

struct Record {
  std::uint32_t type;
  std::span<const std::uint8_t> body;
};

// The records of one part, unpacked a piece at a time.
class RecordStream {
 public:
  RecordStream(ZipEntry entry, std::string part) : entry_(std::move(entry)), part_(std::move(part)) {}

  // The next record (its body valid until the next call), or none at the end.
  lib::Result<std::optional<Record>> next() {
    for (;;) {
      auto header = parse_header();
      if (header) {
        auto [type, size, header_size] = *header;
        if (size > kMaxBinaryRecordBytes)
          return fail("Its part " + part_ + " has a record larger than " + std::to_string(kMaxBinaryRecordBytes / kMiB) +
                      " MB, more than can be read.");
        if (left() >= header_size + size) {
          Record record{type, std::span(data_).subspan(at_ + header_size, size)};
          at_ += header_size + size;
          return std::optional<Record>(record);
        }
      }
      if (done_) {
        if (left() == 0) return std::optional<Record>();
        return fail("Its part " + part_ + " ends in the middle of a record.");
      }
      if (auto filled = fill(); !filled) return filled.failure();
    }
  }

 private:
  struct Header {
    std::uint32_t type;
    std::uint32_t size;
    size_t length;
  };

  size_t left() const { return data_.size() - at_; }

  // A number of up to `groups` 7-bit groups at `from`: its value and length.
  std::optional<std::pair<std::uint32_t, size_t>> varint(size_t from, int groups) const {
    std::uint32_t value = 0;
    for (int i = 0; i < groups; ++i) {
      if (from + i >= data_.size()) return std::nullopt;
      std::uint8_t byte = data_[from + i];
      value |= static_cast<std::uint32_t>(byte & 0x7F) << (7 * i);
      if (!(byte & 0x80)) return std::pair{value, static_cast<size_t>(i + 1)};
    }
    return std::pair{value, static_cast<size_t>(groups)};
  }

  std::optional<Header> parse_header() const {
    auto type = varint(at_, 2);
    if (!type) return std::nullopt;
    auto size = varint(at_ + type->second, 4);
    if (!size) return std::nullopt;
    return Header{type->first, size->first, type->second + size->second};
  }

  lib::Status fill() {
    data_.erase(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(at_));
    at_ = 0;
    const size_t before = data_.size();
    constexpr size_t kRead = 1 * kMiB;
    data_.resize(before + kRead);
    auto got = entry_.read(reinterpret_cast<char*>(data_.data() + before), kRead);
    if (!got) return got.failure();
    data_.resize(before + *got);
    if (*got == 0) done_ = true;
    return {};
  }

  ZipEntry entry_;
  std::string part_;
  std::vector<std::uint8_t> data_;
  size_t at_ = 0;
  bool done_ = false;
};

lib::Result<std::optional<RecordStream>> open_records(ZipPackage& package, const std::string& part) {
  auto entry = package.open_entry(part);
  if (!entry) return entry.failure();
  if (!*entry) return std::optional<RecordStream>();
  return std::optional<RecordStream>(RecordStream(std::move(**entry), part));
}

std::optional<std::string> wide_string(ByteReader& reader) {
  auto units = reader.u32();
  if (!units) return std::nullopt;
  return reader.utf16(*units);
}

// A rich string: flags, then the text (the runs after it are formatting only).
std::optional<std::string> rich_string(ByteReader& reader) {
  if (!reader.u8()) return std::nullopt;
  return wide_string(reader);
}

struct SheetEntry {
  std::string name;
  std::string part;
};

class XlsbWorkbook : public ListedSheets<SheetEntry> {
 public:
  explicit XlsbWorkbook(ZipPackage package) : package_(std::move(package)), shared_(kMaxSharedTextBytes) {}

  lib::Status load(const std::string& workbook_part);

  lib::Result<SheetCells> read_sheet() override;

 private:
  lib::Status load_shared_strings(const std::string& part);
  lib::Status load_styles(const std::string& part);
  lib::Status read_cell(const Record& record, std::uint64_t row, SheetCells& cells);

  ZipPackage package_;
  FieldTexts shared_;
  DateStyles styles_;
  bool date1904_ = false;
};

std::string damaged_record(std::string_view part) { return "Its part " + std::string(part) + " has a damaged record."; }

lib::Status XlsbWorkbook::load(const std::string& workbook_part) {
  auto relationships = read_relationships(package_, workbook_part);
  if (!relationships) return relationships.failure();
  auto records = open_records(package_, workbook_part);
  if (!records) return records.failure();
  if (!*records) return fail("Its workbook part " + workbook_part + " is missing.");
  for (;;) {
    auto record = (*records)->next();
    if (!record) return record.failure();
    if (!*record) break;
    ByteReader reader((*record)->body);
    if ((*record)->type == kWorkbookProperties) {
      auto flags = reader.u32();
      date1904_ = flags && (*flags & 1);
    } else if ((*record)->type == kSheetBundle) {
      reader.skip(8);  // visibility, tab id
      auto id_units = reader.u32();
      std::optional<std::string> id = id_units == 0xFFFFFFFFu ? std::string() : reader.utf16(id_units.value_or(0));
      auto name = id ? wide_string(reader) : std::nullopt;
      if (!id_units || !name) return fail(damaged_record(workbook_part));
      auto found = relationships->find(*id);
      sheets_.push_back({*name, found == relationships->end() ? "" : found->second.part});
    }
  }
  if (auto part = part_of_type(*relationships, "sharedStrings"))
    if (auto loaded = load_shared_strings(*part); !loaded) return loaded;
  if (auto part = part_of_type(*relationships, "styles"))
    if (auto loaded = load_styles(*part); !loaded) return loaded;
  return {};
}

lib::Status XlsbWorkbook::load_shared_strings(const std::string& part) {
  auto records = open_records(package_, part);
  if (!records || !*records) return records ? lib::Status() : lib::Status(records.failure());
  for (;;) {
    auto record = (*records)->next();
    if (!record) return record.failure();
    if (!*record) return {};
    if ((*record)->type != kSharedStringItem) continue;
    ByteReader reader((*record)->body);
    auto text = rich_string(reader);
    if (!text) return fail(damaged_record(part));
    if (auto added = shared_.add(text_field(*text)); !added) return added.failure();
  }
}

lib::Status XlsbWorkbook::load_styles(const std::string& part) {
  auto records = open_records(package_, part);
  if (!records || !*records) return records ? lib::Status() : lib::Status(records.failure());
  bool in_cell_xfs = false;
  for (;;) {
    auto record = (*records)->next();
    if (!record) return record.failure();
    if (!*record) return {};
    ByteReader reader((*record)->body);
    switch ((*record)->type) {
      case kFormat: {
        auto id = reader.u16();
        auto code = id ? wide_string(reader) : std::nullopt;
        if (!code) return fail(damaged_record(part));
        styles_.add_format(*id, *code);
        break;
      }
      case kBeginCellXfs: in_cell_xfs = true; break;
      case kEndCellXfs: in_cell_xfs = false; break;
      case kXf:
        if (in_cell_xfs) {
          reader.skip(2);  // the parent style
          auto format = reader.u16();
          if (!format) return fail(damaged_record(part));
          styles_.add_style(*format);
        }
        break;
      default: break;
    }
  }
}

lib::Result<SheetCells> XlsbWorkbook::read_sheet() {
  const SheetEntry& sheet = current_sheet();
  if (sheet.part.empty()) return fail("The workbook names no part for it.");
  auto records = open_records(package_, sheet.part);
  if (!records) return records.failure();
  if (!*records) return fail("Its part " + sheet.part + " is missing.");
  SheetCells cells(&shared_);
  std::uint64_t row = 0;
  for (;;) {
    auto record = (*records)->next();
    if (!record) return record.failure();
    if (!*record) return cells;
    if ((*record)->type == kRowHeader) {
      auto number = ByteReader((*record)->body).u32();
      if (!number) return fail(damaged_record(sheet.part));
      row = *number;
    } else if (auto read = read_cell(**record, row, cells); !read) {
      return read.failure();
    }
  }
}

lib::Status XlsbWorkbook::read_cell(const Record& record, std::uint64_t row, SheetCells& cells) {
  if (record.type > kFormulaError && record.type != kCellRichString) return {};
  if (record.type == kCellBlank) return {};
  ByteReader reader(record.body);
  auto column = reader.u32();
  auto style_and_flags = reader.u32();
  if (!style_and_flags) return fail(damaged_record(current_sheet().part));
  const std::uint32_t style = *style_and_flags & 0xFFFFFF;
  auto damaged = [&] { return fail(damaged_record(current_sheet().part)); };
  auto number = [&](std::optional<double> value) -> lib::Status {
    if (!value) return damaged();
    if (styles_.is_date_style(style)) return cells.put(row, *column, date_field(*value + (date1904_ ? kDays1904 : 0)));
    return cells.put(row, *column, number_field(*value));
  };
  switch (record.type) {
    case kCellRk: {
      auto rk = reader.u32();
      return number(rk ? std::optional<double>(decode_rk(*rk)) : std::nullopt);
    }
    case kCellReal:
    case kFormulaNumber: return number(reader.f64());
    case kCellError:
    case kFormulaError: return cells.put(row, *column, "");
    case kCellBool:
    case kFormulaBool: {
      auto value = reader.u8();
      if (!value) return damaged();
      return cells.put(row, *column, boolean_field(*value != 0));
    }
    case kCellString:
    case kFormulaString: {
      auto text = wide_string(reader);
      if (!text) return damaged();
      return cells.put(row, *column, text_field(*text));
    }
    case kCellRichString: {
      auto text = rich_string(reader);
      if (!text) return damaged();
      return cells.put(row, *column, text_field(*text));
    }
    case kCellSharedString: {
      auto index = reader.u32();
      if (!index) return damaged();
      if (*index >= shared_.size())
        return fail("Its cell " + cell_ref_text(row, *column) + " refers to a shared string that isn't in the workbook.");
      return cells.put_shared(row, *column, *index);
    }
    default: return {};
  }
}

}  // namespace
}  // namespace xlsb

Opening open_xlsb(std::span<const std::uint8_t> bytes) {
  using namespace xlsb;
  auto package = ZipPackage::open(bytes);
  if (!package) return Opening::not_this_kind();
  auto main = main_document_part(*package);
  if (!main) return Opening::refused(main.error());
  if (!*main || !lib::ends_with_ignoring_ascii_case(**main, ".bin")) return Opening::not_this_kind();
  auto opened = std::make_unique<XlsbWorkbook>(std::move(*package));
  if (auto loaded = opened->load(**main); !loaded) return Opening::refused(loaded.error());
  return Opening::opened(std::move(opened));
}

}  // namespace spreadsheet
