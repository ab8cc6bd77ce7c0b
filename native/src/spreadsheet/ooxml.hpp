#pragma once
// What xlsx (and xlsm) and xlsb share: the package's relationships, which lead
// from the package to the workbook part and from it to its sheets, shared
// strings and styles; and A1-style cell references.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "lib/result.hpp"
#include "spreadsheet/zip_package.hpp"

namespace spreadsheet {

struct Relationship {
  std::string type;  // the last segment of the type URI: "worksheet", "sharedStrings", ...
  std::string part;  // the target part, resolved within the package
};

// Relationships by id, read from the relationships part of `part`; none when
// that part is missing.
lib::Result<std::map<std::string, Relationship>> read_relationships(ZipPackage& package, std::string_view part);

// The workbook part the package names as its main document ("xl/workbook.xml",
// "xl/workbook.bin"), or none when the package names no main document.
lib::Result<std::optional<std::string>> main_document_part(ZipPackage& package);

// The first relationship of a type, or none.
std::optional<std::string> part_of_type(const std::map<std::string, Relationship>& relationships,
                                        std::string_view type);

// A cell reference such as "B12": zero-based row and column. None when it
// isn't one.
struct CellRef {
  std::uint64_t row;
  std::uint64_t column;
};
std::optional<CellRef> parse_cell_ref(std::string_view ref);
// The reference of a zero-based place, for messages: "B12".
std::string cell_ref_text(std::uint64_t row, std::uint64_t column);

// The text of an element's own text children, with "_xHHHH_" escapes (the way
// these files keep control characters) decoded.
void append_xml_text(std::string& out, pugi::xml_node element);
std::string decode_ooxml_escapes(std::string_view text);

// Shared-string or inline rich text: the element's own <t>, then the <t> of
// each run <r>; phonetic runs are left out.
std::string rich_text(pugi::xml_node element);

}  // namespace spreadsheet
