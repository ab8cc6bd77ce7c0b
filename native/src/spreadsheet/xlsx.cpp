// The Office Open XML workbook (xlsx, xlsm): a zip package of XML parts.
#include <charconv>
#include <cmath>
#include <vector>

#include "lib/text.hpp"
#include "spreadsheet/limits.hpp"
#include "spreadsheet/number_formats.hpp"
#include "spreadsheet/ooxml.hpp"
#include "spreadsheet/workbook.hpp"
#include "spreadsheet/xml_parts.hpp"

namespace spreadsheet {

using lib::fail;

// Named apart from the other formats' readers: the files of a module are
// compiled together, and each format has its own Record, SheetEntry, kXf...
namespace xlsx {
namespace {

struct SheetEntry {
  std::string name;
  std::string part;  // empty when the workbook names no part for it
};

// Only these two spellings count as true; the empty value of a missing attribute, "0" and "TRUE"
// all give false.
bool is_true(std::string_view value) { return value == "1" || value == "true"; }

// The whole trimmed text has to be the number: "12abc" leaves text unread and gives nothing, as do
// an empty text and one out of range such as "1e999". The leading plus is dropped first because
// from_chars doesn't accept one.
std::optional<double> parse_number(std::string_view text) {
  text = lib::trim_blanks(text);
  if (text.starts_with('+')) text.remove_prefix(1);
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// Digits only, after trimming: "-1", "+1" and "1.0" give nothing, and so does the empty value of a
// missing attribute, so callers can pass attribute values straight in.
std::optional<std::uint64_t> parse_index(std::string_view text) {
  text = lib::trim_blanks(text);
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::string xml_text(pugi::xml_node element) {
  std::string text;
  append_xml_text(text, element);
  return text;
}

// load() runs once and fills the sheet list, the shared strings and the date styles; read_sheet()
// then streams the current sheet's part and turns its cells into fields with the help of those
// tables. Both draw on the same package.
class XlsxWorkbook : public ListedSheets<SheetEntry> {
 public:
  explicit XlsxWorkbook(ZipPackage package) : package_(std::move(package)), shared_(kMaxSharedTextBytes) {}

  lib::Status load(const std::string& workbook_part, pugi::xml_node workbook);

  lib::Result<SheetCells> read_sheet() override;

 private:
  lib::Status load_shared_strings(const std::string& part);
  lib::Status load_styles(const std::string& part);
  lib::Status read_row(pugi::xml_node row, SheetCells& cells);
  lib::Status read_cell(pugi::xml_node cell, std::uint64_t row, std::uint64_t column, SheetCells& cells);

  ZipPackage package_;
  // Cells refer to these by position, so they must stay in the order of the part. read_sheet()
  // gives each SheetCells a pointer to this member.
  FieldTexts shared_;
  DateStyles styles_;
  bool date1904_ = false;
  // Where the sheet being read has got to, for rows and cells without a reference.
  std::uint64_t next_row_ = 0;
};

// The relationships come first, because the workbook names its sheets' parts only by relationship
// id. A sheet whose id isn't found is still listed, with an empty part, so the failure comes up in
// read_sheet() for that sheet and not for the whole workbook.
lib::Status XlsxWorkbook::load(const std::string& workbook_part, pugi::xml_node workbook) {
  auto relationships = read_relationships(package_, workbook_part);
  if (!relationships) return relationships.failure();
  date1904_ = is_true(child_named(workbook, "workbookPr").attribute("date1904").value());
  for (pugi::xml_node sheet : child_named(workbook, "sheets").children()) {
    if (local_name(sheet.name()) != "sheet") continue;
    // The id attribute carries a namespace prefix, usually r:id, so it is looked up by local name.
    // sheetId has another local name and doesn't match.
    auto found = relationships->find(attribute_named(sheet, "id").value());
    sheets_.push_back({sheet.attribute("name").value(), found == relationships->end() ? "" : found->second.part});
  }
  // Both parts are optional: without them the tables stay empty. One that is there but can't be
  // read fails the whole load.
  if (auto part = part_of_type(*relationships, "sharedStrings"))
    if (auto loaded = load_shared_strings(*part); !loaded) return loaded;
  if (auto part = part_of_type(*relationships, "styles"))
    if (auto loaded = load_styles(*part); !loaded) return loaded;
  return {};
}

lib::Status XlsxWorkbook::load_shared_strings(const std::string& part) {
  auto entry = package_.open_entry(part);
  if (!entry) return entry.failure();
  // A missing part counts as no strings. A cell that refers to one is then refused in read_cell(),
  // as its index is beyond the size.
  if (!*entry) return {};
  XmlStream stream(std::move(**entry), part, {"si"}, {});
  for (;;) {
    auto event = stream.next();
    if (!event) return event.failure();
    if (event->kind == XmlEvent::Kind::End) return {};
    for (pugi::xml_node item : event->document->children()) {
      if (item.type() != pugi::node_element) continue;
      // An item is added even when its text is empty: skipping it would shift the number of each
      // string after it.
      if (auto added = shared_.add(text_field(rich_text(item))); !added) return added.failure();
    }
  }
}

lib::Status XlsxWorkbook::load_styles(const std::string& part) {
  auto document = load_xml_part(package_, part);
  if (!document) return document.failure();
  if (!*document) return {};
  pugi::xml_node style_sheet = child_named(***document, "styleSheet");
  // Custom formats are registered before the cell styles that refer to them by id. One whose id is
  // unreadable or doesn't fit in 32 bits is passed over.
  for (pugi::xml_node format : child_named(style_sheet, "numFmts").children())
    if (local_name(format.name()) == "numFmt")
      if (auto id = parse_index(format.attribute("numFmtId").value()); id && *id <= UINT32_MAX)
        styles_.add_format(static_cast<std::uint32_t>(*id), format.attribute("formatCode").value());
  for (pugi::xml_node xf : child_named(style_sheet, "cellXfs").children()) {
    if (local_name(xf.name()) != "xf") continue;
    auto id = parse_index(xf.attribute("numFmtId").value());
    // A cell's s attribute is a position in this list, so an xf without a usable id is added with
    // format 0, not skipped. If the second of three were left out, cells with s="2" would find no
    // style.
    styles_.add_style(id && *id <= UINT32_MAX ? static_cast<std::uint32_t>(*id) : 0);
  }
  return {};
}

lib::Result<SheetCells> XlsxWorkbook::read_sheet() {
  const SheetEntry& sheet = current_sheet();
  if (sheet.part.empty()) return fail("The workbook names no part for it.");
  auto entry = package_.open_entry(sheet.part);
  if (!entry) return entry.failure();
  if (!*entry) return fail("Its part " + sheet.part + " is missing.");
  SheetCells cells(&shared_);
  // Row counting starts anew for each sheet, but goes on across batches, which is why it is a
  // member and not a local of read_row().
  next_row_ = 0;
  XmlStream stream(std::move(**entry), sheet.part, {"row"}, {});
  for (;;) {
    auto event = stream.next();
    if (!event) return event.failure();
    if (event->kind == XmlEvent::Kind::End) return cells;
    for (pugi::xml_node row : event->document->children())
      if (row.type() == pugi::node_element)
        if (auto read = read_row(row, cells); !read) return read.failure();
  }
}

// Rows are numbered from 1 in the file and from 0 here: r="5" gives index 4 and leaves next_row_
// at 5, which is the index of a following row without r.
lib::Status XlsxWorkbook::read_row(pugi::xml_node row, SheetCells& cells) {
  std::uint64_t row_index = next_row_;
  if (pugi::xml_attribute r = row.attribute("r")) {
    auto number = parse_index(r.value());
    // Zero is refused here because the subtraction below would wrap round to a huge row.
    if (!number || *number == 0) return fail("It has a row numbered “" + std::string(r.value()) + "”, which isn't a row number.");
    row_index = *number - 1;
  }
  next_row_ = row_index + 1;
  std::uint64_t column = 0;
  for (pugi::xml_node cell : row.children()) {
    if (cell.type() != pugi::node_element || local_name(cell.name()) != "c") continue;
    // Set again for each cell, so a reference that names another row moves that cell alone.
    std::uint64_t cell_row = row_index;
    if (pugi::xml_attribute r = cell.attribute("r")) {
      auto ref = parse_cell_ref(r.value());
      if (!ref) return fail("It has a cell at “" + std::string(r.value()) + "”, which isn't a cell reference.");
      cell_row = ref->row;
      // Cells after this one count on from here: after a cell at C5 (column 2), one without a
      // reference lands in column 3.
      column = ref->column;
    }
    if (auto read = read_cell(cell, cell_row, column, cells); !read) return read;
    ++column;
  }
  return {};
}

// The order of the tests matters: inline strings keep their text outside <v>, so they are handled
// before a missing <v> is taken to mean an empty cell, and the empty value is dealt with before
// any type tries to parse it.
lib::Status XlsxWorkbook::read_cell(pugi::xml_node cell, std::uint64_t row, std::uint64_t column, SheetCells& cells) {
  const std::string_view type = cell.attribute("t").value();
  pugi::xml_node value_node = child_named(cell, "v");
  if (type == "inlineStr") {
    pugi::xml_node inline_string = child_named(cell, "is");
    if (!inline_string) return {};
    return cells.put(row, column, text_field(rich_text(inline_string)));
  }
  const bool formula = static_cast<bool>(child_named(cell, "f"));
  if (!value_node) {
    // Formatting only: no value; a formula without one was never calculated.
    if (formula) cells.note_formula_without_value(row, column);
    return {};
  }
  const std::string value = xml_text(value_node);
  // Some writers leave an empty <v/> in a cell that has no value, a shared
  // string cell among them: it is an empty cell, as for a cell without <v>.
  // Only a formula's text result is really the empty text.
  if (value.empty() && type != "str") {
    if (formula) cells.note_formula_without_value(row, column);
    return {};
  }
  auto cannot_read = [&](std::string_view what) {
    return fail("Its cell " + cell_ref_text(row, column) + " holds " + std::string(what) + " that can't be read (“" +
                value + "”).");
  };
  if (type == "s") {
    auto index = parse_index(value);
    // The bound is tested on the 64-bit number, before it is narrowed, so a huge index can't wrap
    // round to a valid one.
    if (!index || *index >= shared_.size()) return cannot_read("a shared string number");
    return cells.put_shared(row, column, static_cast<std::uint32_t>(*index));
  }
  if (type == "str") return cells.put(row, column, text_field(value));
  if (type == "b") return cells.put(row, column, boolean_field(is_true(lib::trim_blanks(value))));
  // An error value such as #DIV/0! becomes an empty text; its code isn't kept.
  if (type == "e") return cells.put(row, column, "");
  if (type == "d") return cells.put(row, column, iso_date_field(lib::trim_blanks(value)));
  // Any other type, a missing one included, is read as a number.
  auto number = parse_number(value);
  if (!number) return cannot_read("a number");
  auto style = parse_index(cell.attribute("s").value());
  // Dates are stored as plain numbers, and only the cell's style tells them apart. Day counts from
  // the 1904 system are shifted first, so date_field() has to know just one starting day.
  if (style && styles_.is_date_style(*style))
    return cells.put(row, column, date_field(*number + (date1904_ ? kDays1904 : 0)));
  return cells.put(row, column, number_field(*number));
}

}  // namespace
}  // namespace xlsx

// Two kinds of "no" are kept apart: not_this_kind() for bytes that are no zip package or whose
// main part isn't an XML workbook, and refused(), with a message, for a package that can't be read
// as it should.
Opening open_xlsx(std::span<const std::uint8_t> bytes) {
  using namespace xlsx;
  auto package = ZipPackage::open(bytes);
  if (!package) return Opening::not_this_kind();
  auto main = main_document_part(*package);
  if (!main) return Opening::refused(main.error());
  // A main part ending in .bin is the binary kind of workbook, which isn't XML.
  if (!*main || lib::ends_with_ignoring_ascii_case(**main, ".bin")) return Opening::not_this_kind();
  auto document = load_xml_part(*package, **main);
  if (!document) return Opening::refused(document.error());
  if (!*document) return Opening::refused("Its workbook part " + **main + " is missing.");
  pugi::xml_node workbook = child_named(***document, "workbook");
  if (!workbook) return Opening::not_this_kind();  // another kind of document package
  // The package moves into the workbook, which goes on reading sheets from it. The node stays
  // valid, since its tree belongs to document, which has to live until load() returns.
  auto opened = std::make_unique<XlsxWorkbook>(std::move(*package));
  if (auto loaded = opened->load(**main, workbook); !loaded) return Opening::refused(loaded.error());
  return Opening::opened(std::move(opened));
}

}  // namespace spreadsheet
