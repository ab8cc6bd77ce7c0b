#pragma once
// XML parts of a zip package, read with pugixml. Small parts (workbook,
// relationships, styles) are read whole. Sheets and shared strings can unpack to
// hundreds of megabytes, more than a whole-document tree may take, so they are
// read as a stream: their rows (or strings) are gathered a batch at a time and
// each batch is parsed on its own. Neither way expands entities: a part with a
// document type declaration is refused, and pugixml only knows the five
// predefined entities and character references.
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "lib/result.hpp"
#include "spreadsheet/zip_package.hpp"

namespace spreadsheet {

// The name without its namespace prefix: "x:row" -> "row".
std::string_view local_name(std::string_view name);
// The first child element and the attribute of that local name, or empty ones.
pugi::xml_node child_named(pugi::xml_node node, std::string_view local);
pugi::xml_attribute attribute_named(pugi::xml_node node, std::string_view local);

// A part read whole: none when it is missing, a failure when it is damaged.
lib::Result<std::unique_ptr<pugi::xml_document>> load_xml(std::string text, std::string_view part);
lib::Result<std::optional<std::unique_ptr<pugi::xml_document>>> load_xml_part(ZipPackage& package,
                                                                               std::string_view part);

// What the stream meets next.
struct XmlEvent {
  enum class Kind { Records, Open, Close, End };
  Kind kind = Kind::End;
  // Records: the batch's record elements are the document's top-level
  // elements. Open: the element (with its attributes, without its content).
  std::unique_ptr<pugi::xml_document> document;
  std::vector<char> text;  // what the document was parsed from, in place (a vector keeps its buffer when moved)
};

class XmlStream {
 public:
  // records: local names of the elements read whole (say "row");
  // watched: local names whose start and end are reported (say "table").
  XmlStream(ZipEntry entry, std::string part, std::vector<std::string_view> records,
            std::vector<std::string_view> watched);

  lib::Result<XmlEvent> next();

 private:
  enum class Scan { Token, More, Done };
  lib::Result<Scan> scan_token();
  lib::Status fill();
  lib::Result<XmlEvent> flush_batch();
  lib::Result<XmlEvent> tag_event(XmlEvent::Kind kind, std::string_view tag);
  bool is_record(std::string_view name) const;
  bool is_watched(std::string_view name) const;
  std::string damaged(std::string_view why) const;

  ZipEntry entry_;
  std::string part_;
  std::vector<std::string_view> records_;
  std::vector<std::string_view> watched_;

  std::string pending_;   // unpacked text not yet consumed
  size_t pos_ = 0;        // where scanning goes on in pending_
  bool started_ = false;  // the start of the part was checked
  bool source_done_ = false;
  bool in_record_ = false;
  size_t record_start_ = 0;
  int record_depth_ = 0;
  std::string batch_;             // complete records not yet handed over
  std::vector<XmlEvent> tags_;    // watched tags met by the last token
  std::deque<XmlEvent> waiting_;  // events to hand over before scanning on
};

}  // namespace spreadsheet
