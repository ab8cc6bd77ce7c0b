// The OpenDocument spreadsheet (ods): a zip package whose content.xml holds
// every sheet as a table of rows and cells. Rows and cells carry repeat counts
// (a run of equal rows or cells is written once), and each cell its value type.
#include <algorithm>
#include <charconv>

#include "lib/text.hpp"
#include "spreadsheet/limits.hpp"
#include "spreadsheet/ooxml.hpp"
#include "spreadsheet/workbook.hpp"
#include "spreadsheet/xml_parts.hpp"

namespace spreadsheet {

using lib::fail;

namespace {

constexpr std::string_view kContent = "content.xml";
// Positions beyond this are far past any sheet; sums stop here instead of wrapping.
constexpr std::uint64_t kFarAway = 1ull << 50;

std::uint64_t repeat_count(pugi::xml_node node, std::string_view attribute) {
  std::string_view text = attribute_named(node, attribute).value();
  std::uint64_t count = 1;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || count == 0) return 1;
  return std::min(count, kFarAway);
}

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The text of one paragraph: its text, spaces (<text:s text:c="n"/>), tabs and
// line breaks, in and below spans and links; notes and annotations left out.
// White space written as such in the XML counts as one space however long its
// run (the layout of the XML is not text); the elements say where spaces are.
std::string paragraph_text(pugi::xml_node paragraph) {
  std::string text;
  bool after_space = true;  // leading white space of a paragraph is not text
  pugi::xml_node node = paragraph.first_child();
  while (node) {
    bool descend = false;
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
      for (const char* c = node.value(); *c; ++c) {
        if (!is_xml_space(*c)) {
          text.push_back(*c);
          after_space = false;
        } else if (!after_space) {
          text.push_back(' ');
          after_space = true;
        }
      }
    } else if (node.type() == pugi::node_element) {
      std::string_view name = local_name(node.name());
      if (name == "s") {
        text.append(std::min<std::uint64_t>(repeat_count(node, "c"), 1024), ' ');
        after_space = false;
      } else if (name == "tab") {
        text.push_back('\t');
        after_space = false;
      } else if (name == "line-break") {
        text.push_back('\n');
        after_space = false;
      } else if (name != "annotation" && name != "note" && name != "bookmark-ref") {
        descend = true;
      }
    }
    // The next node in document order within the paragraph, without recursion.
    if (descend && node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node != paragraph && !node.next_sibling()) node = node.parent();
    if (node == paragraph) break;
    node = node.next_sibling();
  }
  return text;
}

std::string cell_text(pugi::xml_node cell) {
  std::string text;
  bool first = true;
  for (pugi::xml_node child : cell.children()) {
    std::string_view name = local_name(child.name());
    if (child.type() != pugi::node_element || (name != "p" && name != "h")) continue;
    if (!first) text.push_back('\n');
    text += paragraph_text(child);
    first = false;
  }
  return text;
}

// The field of a cell, or none when it holds no value.
lib::Result<std::optional<std::string>> cell_field(pugi::xml_node cell) {
  using Field = std::optional<std::string>;
  std::string_view type;
  for (pugi::xml_attribute attribute : cell.attributes()) {
    if (local_name(attribute.name()) != "value-type") continue;
    if (std::string_view(attribute.value()) == "error") return Field("");
    if (type.empty()) type = attribute.value();
  }
  if (type == "float" || type == "percentage" || type == "currency") {
    std::string_view text = lib::trim_blanks(attribute_named(cell, "value").value());
    if (text.starts_with('+')) text.remove_prefix(1);
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
      return fail("It has a number that can't be read (“" + std::string(text) + "”).");
    return Field(number_field(value));
  }
  if (type == "date") return Field(iso_date_field(lib::trim_blanks(attribute_named(cell, "date-value").value())));
  if (type == "time") return Field(std::string(lib::trim_blanks(attribute_named(cell, "time-value").value())));
  if (type == "boolean")
    return Field(boolean_field(lib::trim_blanks(attribute_named(cell, "boolean-value").value()) == "true"));
  if (pugi::xml_attribute value = attribute_named(cell, "string-value"); value && type == "string")
    return Field(text_field(value.value()));
  if (!type.empty() || child_named(cell, "p") || child_named(cell, "h")) {
    std::string text = cell_text(cell);
    if (type.empty() && text.empty()) return Field();
    return Field(text_field(text));
  }
  return Field();
}

class OdsWorkbook : public Workbook {
 public:
  OdsWorkbook(std::unique_ptr<ZipPackage> package, ZipEntry content)
      : package_(std::move(package)),
        stream_(std::move(content), std::string(kContent), {"table-row"}, {"table"}) {}

  lib::Result<std::optional<std::string>> next_sheet() override {
    for (;;) {
      auto event = stream_.next();
      if (!event) return event.failure();
      if (event->kind == XmlEvent::Kind::End) return std::optional<std::string>();
      if (event->kind == XmlEvent::Kind::Open)
        return std::optional<std::string>(attribute_named(event->document->first_child(), "name").value());
    }
  }

  lib::Result<SheetCells> read_sheet() override {
    SheetCells cells;
    std::uint64_t row = 0;
    for (;;) {
      auto event = stream_.next();
      if (!event) return event.failure();
      if (event->kind == XmlEvent::Kind::End || event->kind == XmlEvent::Kind::Close) return cells;
      if (event->kind != XmlEvent::Kind::Records) continue;
      for (pugi::xml_node node : event->document->children()) {
        if (node.type() != pugi::node_element) continue;
        if (auto read = read_row(node, row, cells); !read) return read.failure();
      }
    }
  }

 private:
  static lib::Status read_row(pugi::xml_node node, std::uint64_t& row, SheetCells& cells) {
    const std::uint64_t rows = repeat_count(node, "number-rows-repeated");
    std::uint64_t column = 0;
    for (pugi::xml_node cell : node.children()) {
      std::string_view name = local_name(cell.name());
      if (cell.type() != pugi::node_element || (name != "table-cell" && name != "covered-table-cell")) continue;
      const std::uint64_t columns = repeat_count(cell, "number-columns-repeated");
      auto field = cell_field(cell);
      if (!field) return field.failure();
      if (*field) {
        if (auto put = cells.put_block(row, rows, column, columns, **field); !put) return put;
      } else if (attribute_named(cell, "formula")) {
        cells.note_formula_without_value(row, column);  // never calculated: no value or text
      }
      column = std::min(column + columns, kFarAway);
    }
    row = std::min(row + rows, kFarAway);
    return {};
  }

  // The stream reads from the package, so the package stays where it is.
  std::unique_ptr<ZipPackage> package_;
  XmlStream stream_;
};

bool is_spreadsheet_type(std::string_view mime) {
  mime = lib::trim_blanks(mime);
  return mime == "application/vnd.oasis.opendocument.spreadsheet" ||
         mime == "application/vnd.oasis.opendocument.spreadsheet-template";
}

}  // namespace

Opening open_ods(std::span<const std::uint8_t> bytes) {
  auto package = ZipPackage::open(bytes);
  if (!package) return Opening::not_this_kind();
  auto mime = package->read_whole("mimetype", 4096);
  if (!mime) return Opening::refused(mime.error());
  if (*mime ? !is_spreadsheet_type(**mime) : !package->has(kContent)) return Opening::not_this_kind();
  auto manifest = package->read_whole("META-INF/manifest.xml");
  if (!manifest) return Opening::refused(manifest.error());
  if (*manifest && (*manifest)->find("encryption-data") != std::string::npos)
    return Opening::refused_for_user("It is protected with a password.", kProtectedText);
  auto moved = std::make_unique<ZipPackage>(std::move(*package));
  auto content = moved->open_entry(kContent);
  if (!content) return Opening::refused(content.error());
  if (!*content) return Opening::refused("Its part content.xml is missing.");
  // The entry refers to the package it came from: both move into the workbook
  // together, the package behind a pointer so it stays put.
  auto workbook = std::make_unique<OdsWorkbook>(std::move(moved), std::move(**content));
  return Opening::opened(std::move(workbook));
}

}  // namespace spreadsheet
