#include "spreadsheet/ooxml.hpp"

#include "lib/text.hpp"
#include "spreadsheet/utf16.hpp"
#include "spreadsheet/xml_parts.hpp"

namespace spreadsheet {

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = lib::ascii_lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The code unit of an escape "_xHHHH_" at `at`, or none.
std::optional<char32_t> escape_at(std::string_view text, size_t at) {
  if (at + 7 > text.size() || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_') return std::nullopt;
  char32_t unit = 0;
  for (size_t i = at + 2; i < at + 6; ++i) {
    int digit = hex_digit(text[i]);
    if (digit < 0) return std::nullopt;
    unit = unit * 16 + static_cast<char32_t>(digit);
  }
  return unit;
}

}  // namespace

lib::Result<std::map<std::string, Relationship>> read_relationships(ZipPackage& package, std::string_view part) {
  std::map<std::string, Relationship> relationships;
  const std::string rels = relationships_part(part);
  auto document = load_xml_part(package, rels);
  if (!document) return document.failure();
  if (!*document) return relationships;
  pugi::xml_node root = child_named(***document, "Relationships");
  for (pugi::xml_node node : root.children()) {
    if (local_name(node.name()) != "Relationship") continue;
    if (std::string_view(node.attribute("TargetMode").value()) == "External") continue;
    std::string_view type = node.attribute("Type").value();
    type = type.substr(type.rfind('/') == std::string_view::npos ? 0 : type.rfind('/') + 1);
    relationships[node.attribute("Id").value()] = {std::string(type), resolve_part(part, node.attribute("Target").value())};
  }
  return relationships;
}

lib::Result<std::optional<std::string>> main_document_part(ZipPackage& package) {
  auto relationships = read_relationships(package, "");
  if (!relationships) return relationships.failure();
  if (auto part = part_of_type(*relationships, "officeDocument")) return part;
  // A package without its relationships, as some writers make: the usual places.
  for (const char* usual : {"xl/workbook.xml", "xl/workbook.bin"})
    if (package.has(usual)) return std::optional<std::string>(usual);
  return std::optional<std::string>();
}

std::optional<std::string> part_of_type(const std::map<std::string, Relationship>& relationships,
                                        std::string_view type) {
  for (const auto& [id, relationship] : relationships)
    if (relationship.type == type) return relationship.part;
  return std::nullopt;
}

std::optional<CellRef> parse_cell_ref(std::string_view ref) {
  size_t at = 0;
  std::uint64_t column = 0;
  while (at < ref.size() && lib::ascii_lower(ref[at]) >= 'a' && lib::ascii_lower(ref[at]) <= 'z') {
    if (at == 7) return std::nullopt;  // far beyond any sheet's last column
    column = column * 26 + static_cast<std::uint64_t>(lib::ascii_lower(ref[at]) - 'a' + 1);
    ++at;
  }
  if (at == 0 || at == ref.size()) return std::nullopt;
  std::uint64_t row = 0;
  for (; at < ref.size(); ++at) {
    if (ref[at] < '0' || ref[at] > '9' || row > 1'000'000'000'000ull) return std::nullopt;
    row = row * 10 + static_cast<std::uint64_t>(ref[at] - '0');
  }
  if (row == 0) return std::nullopt;
  return CellRef{row - 1, column - 1};
}

std::string cell_ref_text(std::uint64_t row, std::uint64_t column) {
  std::string letters;
  for (std::uint64_t n = column + 1; n > 0; n = (n - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  return letters + std::to_string(row + 1);
}

std::string decode_ooxml_escapes(std::string_view text) {
  if (text.find("_x") == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    auto unit = escape_at(text, i);
    if (!unit) {
      out.push_back(text[i++]);
      continue;
    }
    auto low = escape_at(text, i + 7);
    if (*unit >= 0xD800 && *unit <= 0xDBFF && low && *low >= 0xDC00 && *low <= 0xDFFF) {
      append_utf8(out, 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00));
      i += 14;
    } else {
      append_utf8(out, *unit >= 0xD800 && *unit <= 0xDFFF ? 0xFFFD : *unit);
      i += 7;
    }
  }
  return out;
}

void append_xml_text(std::string& out, pugi::xml_node element) {
  std::string raw;
  for (pugi::xml_node child : element.children())
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) raw += child.value();
  out += decode_ooxml_escapes(raw);
}

std::string rich_text(pugi::xml_node element) {
  std::string text;
  for (pugi::xml_node child : element.children()) {
    if (child.type() != pugi::node_element) continue;
    std::string_view name = local_name(child.name());
    if (name == "t") append_xml_text(text, child);
    if (name == "r") append_xml_text(text, child_named(child, "t"));
  }
  return text;
}

}  // namespace spreadsheet
