// The Excel 97-2003 workbook (xls): a compound file whose "Workbook" stream is
// a run of BIFF8 records, each a 16-bit type and a 16-bit size before its
// bytes. The globals come first (sheet list, shared strings, formats, styles,
// date system); each sheet's records follow at the offset the sheet list gives.
#include <vector>

#include "spreadsheet/byte_reader.hpp"
#include "spreadsheet/cfb.hpp"
#include "spreadsheet/limits.hpp"
#include "spreadsheet/number_formats.hpp"
#include "spreadsheet/ooxml.hpp"
#include "spreadsheet/workbook.hpp"

namespace spreadsheet {

using lib::fail;

// Named apart from the other formats' readers: the files of a module are
// compiled together, and each format has its own Record, SheetEntry, kXf...
namespace xls {
namespace {

// Record types.
enum : std::uint16_t {
  kFormula = 0x0006,
  kEof = 0x000A,
  kDateMode = 0x0022,
  kFilePass = 0x002F,
  kContinue = 0x003C,
  kBoundSheet = 0x0085,
  kMulRk = 0x00BD,
  kRichString = 0x00D6,
  kXf = 0x00E0,
  kSharedStrings = 0x00FC,
  kLabelSharedString = 0x00FD,
  kNumber = 0x0203,
  kLabel = 0x0204,
  kBoolErr = 0x0205,
  kString = 0x0207,
  kRk = 0x027E,
  kFormat = 0x041E,
  kBof = 0x0809,
};

constexpr std::uint16_t kBiff8 = 0x0600;
constexpr std::uint16_t kGlobalsSubstream = 0x0005;

struct Record {
  std::uint16_t type;
  std::span<const std::uint8_t> body;
  std::size_t next;  // offset of the record after it
};

// The record at `offset` of the stream, or none when it is cut short.
std::optional<Record> record_at(std::span<const std::uint8_t> stream, std::size_t offset) {
  if (offset > stream.size() || stream.size() - offset < 4) return std::nullopt;
  const std::uint16_t type = le16(&stream[offset]);
  const std::uint16_t size = le16(&stream[offset + 2]);
  if (stream.size() - offset - 4 < size) return std::nullopt;
  return Record{type, stream.subspan(offset + 4, size), offset + 4 + size};
}

// A record and the CONTINUE records after it, read as one: texts split
// between them start each continuation with a byte that says whether the
// characters after it take one byte or two.
class ContinuedReader {
 public:
  ContinuedReader(std::span<const std::uint8_t> stream, const Record& first) {
    segments_.push_back(first.body);
    for (auto next = record_at(stream, first.next); next && next->type == kContinue; next = record_at(stream, next->next))
      segments_.push_back(next->body);
  }

  bool at_end() {
    settle();
    return segment_ == segments_.size();
  }

  std::optional<std::uint8_t> u8() {
    settle();
    if (segment_ == segments_.size()) return std::nullopt;
    return segments_[segment_][at_++];
  }
  std::optional<std::uint16_t> u16() {
    auto low = u8(), high = u8();
    if (!low || !high) return std::nullopt;
    return static_cast<std::uint16_t>(*low | (*high << 8));
  }
  std::optional<std::uint32_t> u32() {
    auto low = u16(), high = u16();
    if (!low || !high) return std::nullopt;
    return static_cast<std::uint32_t>(*low | (static_cast<std::uint32_t>(*high) << 16));
  }
  bool skip(std::uint64_t count) {
    while (count > 0) {
      settle();
      if (segment_ == segments_.size()) return false;
      const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(count, segments_[segment_].size() - at_));
      at_ += take;
      count -= take;
    }
    return true;
  }

  // `count` characters, one or two bytes each as `wide` says to begin with.
  std::optional<std::string> characters(std::size_t count, bool wide) {
    std::string text;
    while (count > 0) {
      if (segment_ < segments_.size() && at_ == segments_[segment_].size()) {
        // The characters go on in the next record, after a new flag byte.
        ++segment_;
        at_ = 0;
        auto flags = u8();
        if (!flags) return std::nullopt;
        wide = *flags & 1;
        continue;
      }
      if (segment_ == segments_.size()) return std::nullopt;
      const auto segment = segments_[segment_];
      const std::size_t width = wide ? 2 : 1;
      const std::size_t take = std::min(count, (segment.size() - at_) / width);
      if (take == 0) return std::nullopt;  // half a character before the record's end
      if (wide)
        append_utf16le(text, &segment[at_], take);
      else
        append_latin1(text, &segment[at_], take);
      at_ += take * width;
      count -= take;
    }
    return text;
  }

 private:
  // Steps over the end of a segment into the next one (outside characters).
  void settle() {
    while (segment_ < segments_.size() && at_ == segments_[segment_].size()) {
      ++segment_;
      at_ = 0;
    }
  }

  std::vector<std::span<const std::uint8_t>> segments_;
  std::size_t segment_ = 0;
  std::size_t at_ = 0;
};

// A string with a 16-bit length, flags, and then (for shared strings) counts
// of formatting runs and extended data that follow its characters.
std::optional<std::string> unicode_string(ContinuedReader& reader) {
  auto count = reader.u16();
  auto flags = reader.u8();
  if (!count || !flags) return std::nullopt;
  std::uint16_t runs = 0;
  std::uint32_t extended = 0;
  if (*flags & 0x08) {
    auto read = reader.u16();
    if (!read) return std::nullopt;
    runs = *read;
  }
  if (*flags & 0x04) {
    auto read = reader.u32();
    if (!read) return std::nullopt;
    extended = *read;
  }
  auto text = reader.characters(*count, *flags & 0x01);
  if (!text || !reader.skip(4ull * runs + extended)) return std::nullopt;
  return text;
}

// The same string kept within one record (cell labels, format codes).
std::optional<std::string> unicode_string(ByteReader& reader) {
  auto count = reader.u16();
  auto flags = reader.u8();
  if (!count || !flags) return std::nullopt;
  if (*flags & 0x08) reader.skip(2);
  if (*flags & 0x04) reader.skip(4);
  return (*flags & 0x01) ? reader.utf16(*count) : reader.latin1(*count);
}

struct SheetEntry {
  std::string name;
  std::uint32_t offset;
  bool has_cells;  // worksheets and macro sheets; charts and code modules have none
};

class XlsWorkbook : public ListedSheets<SheetEntry> {
 public:
  explicit XlsWorkbook(std::vector<std::uint8_t> stream) : stream_(std::move(stream)), shared_(kMaxSharedTextBytes) {}

  lib::Status load_globals();

  lib::Result<SheetCells> read_sheet() override;

 private:
  lib::Status load_shared_strings(const Record& record);
  lib::Status read_cell(const Record& record, SheetCells& cells);
  lib::Status put_number(SheetCells& cells, std::uint16_t row, std::uint16_t column, std::uint16_t style, double value);

  std::vector<std::uint8_t> stream_;
  FieldTexts shared_;
  DateStyles styles_;
  bool date1904_ = false;
  // A formula whose text result is in the STRING record that follows it.
  std::optional<std::pair<std::uint16_t, std::uint16_t>> formula_text_at_;
};

const char* const kDamaged = "Its records are damaged.";
const char* const kProtectedProblem = "It is protected with a password.";
const char* const kExcel5Problem = "It is an Excel 5 workbook, a format too old to be read here.";
constexpr std::uint16_t kBiff5 = 0x0500;

// The BIFF version of a workbook stream's first record, when it is a BOF.
std::optional<std::uint16_t> biff_version(std::span<const std::uint8_t> stream) {
  auto bof = record_at(stream, 0);
  if (!bof || bof->type != kBof || bof->body.size() < 2) return std::nullopt;
  return le16(&bof->body[0]);
}

lib::Status XlsWorkbook::load_globals() {
  auto bof = record_at(stream_, 0);
  if (!bof || bof->type != kBof || bof->body.size() < 4 || le16(&bof->body[0]) != kBiff8 ||
      le16(&bof->body[2]) != kGlobalsSubstream)
    return fail("Its workbook stream isn't in the Excel 97-2003 format.");
  for (auto record = record_at(stream_, bof->next); record; record = record_at(stream_, record->next)) {
    ByteReader reader(record->body);
    switch (record->type) {
      case kEof: return {};
      case kFilePass: return fail(kProtectedProblem);
      case kDateMode: date1904_ = reader.u16().value_or(0) == 1; break;
      case kXf: {
        reader.skip(2);  // the font
        styles_.add_style(reader.u16().value_or(0));
        break;
      }
      case kFormat: {
        auto id = reader.u16();
        auto code = id ? unicode_string(reader) : std::nullopt;
        if (!code) return fail(kDamaged);
        styles_.add_format(*id, *code);
        break;
      }
      case kBoundSheet: {
        auto offset = reader.u32();
        reader.skip(1);  // visibility: hidden sheets are listed too
        auto kind = reader.u8();
        auto length = reader.u8();
        auto flags = reader.u8();
        if (!flags) return fail(kDamaged);
        auto name = (*flags & 1) ? reader.utf16(*length) : reader.latin1(*length);
        if (!name) return fail(kDamaged);
        sheets_.push_back({*name, *offset, *kind == 0 || *kind == 1});
        break;
      }
      case kSharedStrings:
        if (auto loaded = load_shared_strings(*record); !loaded) return loaded;
        break;
      default: break;
    }
  }
  return fail("Its workbook stream is cut short.");
}

lib::Status XlsWorkbook::load_shared_strings(const Record& record) {
  ContinuedReader reader(stream_, record);
  reader.u32();  // references to strings in the whole workbook
  auto unique = reader.u32();
  if (!unique) return fail(kDamaged);
  // The count is the file's word only: strings are read while there are bytes.
  for (std::uint32_t i = 0; i < *unique && !reader.at_end(); ++i) {
    auto text = unicode_string(reader);
    if (!text) return fail("Its shared strings are damaged.");
    if (auto added = shared_.add(text_field(*text)); !added) return added.failure();
  }
  return {};
}

lib::Result<SheetCells> XlsWorkbook::read_sheet() {
  const SheetEntry& sheet = current_sheet();
  SheetCells cells(&shared_);
  if (!sheet.has_cells) return cells;
  auto bof = record_at(stream_, sheet.offset);
  if (!bof || bof->type != kBof) return fail("Its records aren't where the workbook says they are.");
  formula_text_at_.reset();
  int depth = 1;  // charts and other substreams can sit inside a sheet's records
  for (auto record = record_at(stream_, bof->next); record; record = record_at(stream_, record->next)) {
    if (record->type == kBof) ++depth;
    if (record->type == kEof && --depth == 0) return cells;
    if (depth != 1) continue;
    if (auto read = read_cell(*record, cells); !read) return read.failure();
  }
  return fail("Its records are cut short.");
}

lib::Status XlsWorkbook::put_number(SheetCells& cells, std::uint16_t row, std::uint16_t column, std::uint16_t style,
                                   double value) {
  if (styles_.is_date_style(style)) return cells.put(row, column, date_field(value + (date1904_ ? kDays1904 : 0)));
  return cells.put(row, column, number_field(value));
}

lib::Status XlsWorkbook::read_cell(const Record& record, SheetCells& cells) {
  ByteReader reader(record.body);
  if (record.type == kString) {
    if (!formula_text_at_) return {};
    auto [row, column] = *formula_text_at_;
    formula_text_at_.reset();
    ContinuedReader continued(stream_, record);
    auto text = unicode_string(continued);
    if (!text) return fail(kDamaged);
    return cells.put(row, column, text_field(*text));
  }
  if (record.type == kMulRk) {
    auto row = reader.u16();
    auto first = reader.u16();
    if (!first || record.body.size() < 6) return fail(kDamaged);
    const std::size_t count = (record.body.size() - 6) / 6;
    for (std::size_t i = 0; i < count; ++i) {
      auto style = reader.u16();
      auto rk = reader.u32();
      if (!rk) return fail(kDamaged);
      if (auto put = put_number(cells, *row, static_cast<std::uint16_t>(*first + i), *style, decode_rk(*rk)); !put)
        return put;
    }
    return {};
  }
  if (record.type != kNumber && record.type != kRk && record.type != kLabelSharedString && record.type != kLabel &&
      record.type != kRichString && record.type != kBoolErr && record.type != kFormula)
    return {};
  auto row = reader.u16();
  auto column = reader.u16();
  auto style = reader.u16();
  if (!style) return fail(kDamaged);
  if (record.type != kFormula) formula_text_at_.reset();
  switch (record.type) {
    case kNumber: {
      auto value = reader.f64();
      if (!value) return fail(kDamaged);
      return put_number(cells, *row, *column, *style, *value);
    }
    case kRk: {
      auto rk = reader.u32();
      if (!rk) return fail(kDamaged);
      return put_number(cells, *row, *column, *style, decode_rk(*rk));
    }
    case kLabelSharedString: {
      auto index = reader.u32();
      if (!index) return fail(kDamaged);
      if (*index >= shared_.size())
        return fail("Its cell " + cell_ref_text(*row, *column) + " refers to a shared string that isn't in the workbook.");
      return cells.put_shared(*row, *column, *index);
    }
    case kLabel:
    case kRichString: {
      auto text = unicode_string(reader);
      if (!text) return fail(kDamaged);
      return cells.put(*row, *column, text_field(*text));
    }
    case kBoolErr: {
      auto value = reader.u8();
      auto is_error = reader.u8();
      if (!is_error) return fail(kDamaged);
      return cells.put(*row, *column, *is_error ? "" : boolean_field(*value != 0));
    }
    default: {  // a formula and its last result
      if (record.body.size() < 14) return fail(kDamaged);
      const auto result = record.body.subspan(6, 8);
      formula_text_at_.reset();
      if (le16(&result[6]) != 0xFFFF) return put_number(cells, *row, *column, *style, le_double(result.data()));
      switch (result[0]) {
        case 0: formula_text_at_ = std::pair{*row, *column}; return {};
        case 1: return cells.put(*row, *column, boolean_field(result[2] != 0));
        case 2: return cells.put(*row, *column, "");
        case 3: return cells.put(*row, *column, "");
        default: return {};
      }
    }
  }
}

}  // namespace
}  // namespace xls

Opening open_xls(std::span<const std::uint8_t> bytes) {
  using namespace xls;
  if (!has_cfb_signature(bytes)) return Opening::not_this_kind();
  auto file = CompoundFile::open(bytes);
  if (!file) return Opening::refused(file.error());
  auto workbook = file->find_stream(u"Workbook");
  if (!workbook) {
    // An encrypted xlsx or xlsb comes as a compound file holding the package.
    if (file->find_stream(u"EncryptedPackage")) return Opening::refused_for_user(kProtectedProblem, kProtectedText);
    if (file->find_stream(u"Book")) return Opening::refused_for_user(kExcel5Problem, kExcel5Text);
    return Opening::refused("It holds no workbook.");
  }
  auto stream = file->read_stream(*workbook);
  if (!stream) return Opening::refused(stream.error());
  if (biff_version(*stream) == kBiff5) return Opening::refused_for_user(kExcel5Problem, kExcel5Text);
  auto opened = std::make_unique<XlsWorkbook>(std::move(*stream));
  if (auto loaded = opened->load_globals(); !loaded) {
    if (loaded.error() == kProtectedProblem) return Opening::refused_for_user(kProtectedProblem, kProtectedText);
    return Opening::refused(loaded.error());
  }
  return Opening::opened(std::move(opened));
}

}  // namespace spreadsheet
