/*
 * Reads XML parts either whole into one tree or as a stream of events. The stream's next() drives
 * a small scanner over a sliding buffer: scan_token() moves past one token at a time, fill()
 * fetches more text when a token is cut off, and complete records collect in a batch. The scanner
 * only finds where elements begin and end; pugixml does the real parsing, once per batch or
 * watched start tag. Events come out in document order, and a failure ends the reading.
 */
#include "spreadsheet/xml_parts.hpp"

#include <algorithm>
#include <cstring>

#include "spreadsheet/limits.hpp"

namespace spreadsheet {

using lib::fail;

namespace {

// Records are parsed about this much text at a time.
constexpr size_t kBatchBytes = 1 * kMiB;
constexpr size_t kReadBytes = 1 * kMiB;

// A batch has many top-level elements and no single root, which parse_fragment allows. The
// whitespace option keeps a blank that is an element's only content, as in <t> </t>, which pugixml
// would drop by default.
constexpr unsigned kRecordOptions = pugi::parse_default | pugi::parse_fragment | pugi::parse_ws_pcdata_single;
// parse_doctype puts a document type declaration into the tree, where load_xml() can find it; by
// default pugixml skips it silently.
constexpr unsigned kWholeOptions = pugi::parse_default | pugi::parse_doctype | pugi::parse_ws_pcdata_single;

const char* const kDoctype = "It declares a document type, which workbooks never do.";

// The size is compared first, so a text too short for the prefix gives false and compare() never
// gets a position past the end.
bool starts_with(std::string_view text, size_t at, std::string_view prefix) {
  return text.size() >= at + prefix.size() && text.compare(at, prefix.size(), prefix) == 0;
}

bool is_name_end(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>'; }

}  // namespace

std::string_view local_name(std::string_view name) {
  size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Looks at direct children only. The empty node returned for no match can be searched in turn and
// gives empty results, so callers may chain lookups without testing each step.
pugi::xml_node child_named(pugi::xml_node node, std::string_view local) {
  for (pugi::xml_node child : node.children())
    if (child.type() == pugi::node_element && local_name(child.name()) == local) return child;
  return {};
}

pugi::xml_attribute attribute_named(pugi::xml_node node, std::string_view local) {
  for (pugi::xml_attribute attribute : node.attributes())
    if (local_name(attribute.name()) == local) return attribute;
  return {};
}

lib::Result<std::unique_ptr<pugi::xml_document>> load_xml(std::string text, std::string_view part) {
  auto document = std::make_unique<pugi::xml_document>();
  // load_buffer() copies the text, so the tree doesn't depend on the string. It also detects the
  // encoding itself, whereas XmlStream takes UTF-8 only.
  pugi::xml_parse_result parsed = document->load_buffer(text.data(), text.size(), kWholeOptions);
  if (!parsed)
    return fail("Its part " + std::string(part) + " isn't well-formed XML (" + parsed.description() + ").");
  for (pugi::xml_node node : document->children())
    if (node.type() == pugi::node_doctype) return fail(kDoctype);
  return document;
}

// Three outcomes: a failure, a success holding nothing when the part is missing, or a document.
// Callers must test both layers before using the tree.
lib::Result<std::optional<std::unique_ptr<pugi::xml_document>>> load_xml_part(ZipPackage& package,
                                                                               std::string_view part) {
  auto text = package.read_whole(part);
  if (!text) return text.failure();
  if (!*text) return std::optional<std::unique_ptr<pugi::xml_document>>();
  auto document = load_xml(std::move(**text), part);
  if (!document) return document.failure();
  return std::optional<std::unique_ptr<pugi::xml_document>>(std::move(*document));
}

// ---- XmlStream ---------------------------------------------------------------

XmlStream::XmlStream(ZipEntry entry, std::string part, std::vector<std::string_view> records,
                     std::vector<std::string_view> watched)
    : entry_(std::move(entry)), part_(std::move(part)), records_(std::move(records)), watched_(std::move(watched)) {}

std::string XmlStream::damaged(std::string_view why) const {
  return "Its part " + part_ + " isn't well-formed XML (" + std::string(why) + ").";
}

bool XmlStream::is_record(std::string_view name) const {
  std::string_view local = local_name(name);
  return std::find(records_.begin(), records_.end(), local) != records_.end();
}

bool XmlStream::is_watched(std::string_view name) const {
  std::string_view local = local_name(name);
  return std::find(watched_.begin(), watched_.end(), local) != watched_.end();
}

// Events already waiting go first, then a full batch, and only then is more text scanned. Once the
// end is reached, further calls give End again.
lib::Result<XmlEvent> XmlStream::next() {
  for (;;) {
    if (!waiting_.empty()) {
      XmlEvent event = std::move(waiting_.front());
      waiting_.pop_front();
      return event;
    }
    // Tested between tokens, so a batch can exceed the limit by the length of its last record;
    // records are never split.
    if (batch_.size() >= kBatchBytes) return flush_batch();
    auto scanned = scan_token();
    if (!scanned) return scanned.failure();
    if (*scanned == Scan::More) {
      if (auto filled = fill(); !filled) return filled.failure();
      continue;
    }
    if (*scanned == Scan::Done) {
      // The text ran out cleanly between tags, but the open record never got its end tag.
      if (in_record_) return fail(damaged("it ends in the middle of an element"));
      if (!batch_.empty()) return flush_batch();
      return XmlEvent{};
    }
    if (!tags_.empty() && !batch_.empty()) {
      // The rows before a tag are handed over before the tag itself.
      auto batch = flush_batch();
      for (auto& tag : tags_) waiting_.push_back(std::move(tag));
      tags_.clear();
      return batch;
    }
    for (auto& tag : tags_) waiting_.push_back(std::move(tag));
    tags_.clear();
  }
}

// Drops the text already dealt with and appends the next read. This can move the buffer, so no
// view into pending_ may be kept across a call.
lib::Status XmlStream::fill() {
  if (source_done_) return fail(damaged("it ends in the middle of an element"));
  // An open record is kept from its start tag, since it is copied to the batch in one piece when
  // it closes. With record_start_ 700 and pos_ 900, 700 bytes go, and the two become 0 and 200.
  const size_t keep_from = in_record_ ? record_start_ : pos_;
  // What is kept is one unfinished record or tag, so this limit bounds the memory that a single
  // endless element can take.
  if (pending_.size() - keep_from > kMaxXmlRecordBytes)
    return fail("Its part " + part_ + " has a row or tag larger than " + std::to_string(kMaxXmlRecordBytes / kMiB) +
                " MB, more than can be read.");
  pending_.erase(0, keep_from);
  pos_ -= keep_from;
  if (in_record_) record_start_ -= keep_from;
  const size_t before = pending_.size();
  pending_.resize(before + kReadBytes);
  auto got = entry_.read(pending_.data() + before, kReadBytes);
  if (!got) return got.failure();
  // Cuts the buffer back to what really arrived; otherwise the zero bytes added by resize() would
  // be scanned as text.
  pending_.resize(before + *got);
  if (*got == 0) source_done_ = true;
  return {};
}

// Steps over one token from pos_. When the token is cut off, pos_ stays at its '<' and nothing
// else has changed, so after fill() the same token is scanned again from its start.
lib::Result<XmlStream::Scan> XmlStream::scan_token() {
  const std::string_view text(pending_);
  if (!started_) {
    // The first read may be too short to show the byte order mark, so wait for four bytes unless
    // the part is shorter than that.
    if (text.size() < 4 && !source_done_) return Scan::More;
    if (starts_with(text, 0, "\xEF\xBB\xBF")) pos_ = 3;
    // Besides the two UTF-16 byte order marks, a zero among the first two bytes gives away UTF-16
    // without a mark, where '<' is stored as 3C 00 or 00 3C.
    if (starts_with(text, 0, "\xFE\xFF") || starts_with(text, 0, "\xFF\xFE") ||
        (text.size() >= 2 && (text[0] == '\0' || text[1] == '\0')))
      return fail("Its part " + part_ + " isn't in UTF-8, the only encoding read for it.");
    started_ = true;
  }
  const size_t lt = text.find('<', pos_);
  if (lt == std::string_view::npos) {
    pos_ = text.size();  // text between elements: part of a record, or skipped
    return source_done_ ? Scan::Done : Scan::More;
  }
  pos_ = lt;
  auto more = [&]() -> lib::Result<Scan> {
    if (source_done_) return fail(damaged("it ends in the middle of a tag"));
    return Scan::More;
  };
  // The search starts after the opening marker, so that <!--> isn't taken for a complete comment.
  auto skip_to = [&](std::string_view end, size_t from) -> lib::Result<Scan> {
    size_t found = text.find(end, from);
    if (found == std::string_view::npos) return more();
    pos_ = found + end.size();
    return Scan::Token;
  };
  if (text.size() < lt + 2) return more();
  if (text[lt + 1] == '?') return skip_to("?>", lt + 2);
  if (text[lt + 1] == '!') {
    if (starts_with(text, lt, "<!--")) return skip_to("-->", lt + 4);
    // Skipped as one token because its content may look like tags: <![CDATA[</row>]]> must not
    // close a row. Within a record the text still reaches the batch, which copies the record
    // whole.
    if (starts_with(text, lt, "<![CDATA[")) return skip_to("]]>", lt + 9);
    const std::string_view rest = text.substr(lt);
    // A read may end inside the marker itself, say after "<!-", which is too early to tell what it
    // is.
    if (std::string_view("<![CDATA[").starts_with(rest) || std::string_view("<!--").starts_with(rest)) return more();
    if (starts_with(text, lt, "<!DOCTYPE") || std::string_view("<!DOCTYPE").starts_with(rest)) {
      if (rest.size() < 9) return more();
      return fail(kDoctype);
    }
    return fail(damaged("it has markup that can't be read"));
  }
  if (text[lt + 1] == '/') {
    const size_t end = text.find('>', lt + 2);
    if (end == std::string_view::npos) return more();
    std::string_view name = text.substr(lt + 2, end - lt - 2);
    // Blanks may follow the name, as in </row >. Without any, find_first_of() gives npos and min()
    // keeps the full length.
    name = name.substr(0, std::min(name.size(), name.find_first_of(" \t\r\n")));
    pos_ = end + 1;
    if (in_record_) {
      // Only depth is counted, not names: <row><c><v>1</v></c></row> goes 1, 2, 3, 2, 1, 0.
      // Mismatched names come to light when pugixml parses the batch.
      if (--record_depth_ == 0) {
        batch_.append(text.substr(record_start_, pos_ - record_start_));
        in_record_ = false;
      }
    } else if (is_watched(name)) {
      auto tag = tag_event(XmlEvent::Kind::Close, {});
      if (!tag) return tag.failure();
      tags_.push_back(std::move(*tag));
    }
    return Scan::Token;
  }
  // A start tag; quoted attribute values may hold '>'.
  size_t at = lt + 1;
  while (at < text.size() && text[at] != '>') {
    if (text[at] == '"' || text[at] == '\'') {
      const size_t close = text.find(text[at], at + 1);
      if (close == std::string_view::npos) return more();
      at = close;
    }
    ++at;
  }
  if (at >= text.size()) return more();
  size_t name_end = lt + 1;
  while (name_end < at && !is_name_end(text[name_end])) ++name_end;
  const std::string_view name = text.substr(lt + 1, name_end - lt - 1);
  if (name.empty()) return fail(damaged("it has a tag without a name"));
  const bool self_closing = text[at - 1] == '/';
  pos_ = at + 1;
  if (in_record_) {
    // A self-closing tag has no end tag to bring the depth down again.
    if (!self_closing) ++record_depth_;
  } else if (is_record(name)) {
    if (self_closing) {
      // An empty record is complete at once. It still has to be passed on, since readers count
      // records to number them.
      batch_.append(text.substr(lt, pos_ - lt));
    } else {
      in_record_ = true;
      record_start_ = lt;
      record_depth_ = 1;
    }
  } else if (is_watched(name)) {
    auto tag = tag_event(XmlEvent::Kind::Open, text.substr(lt, pos_ - lt));
    if (!tag) return tag.failure();
    tags_.push_back(std::move(*tag));
    if (self_closing) {
      auto closed = tag_event(XmlEvent::Kind::Close, {});
      if (!closed) return closed.failure();
      tags_.push_back(std::move(*closed));
    }
  }
  return Scan::Token;
}

// Only called with a non-empty batch. The tree is parsed in place and points into event.text, so
// the two have to stay together in the event.
lib::Result<XmlEvent> XmlStream::flush_batch() {
  XmlEvent event;
  event.kind = XmlEvent::Kind::Records;
  event.text.assign(batch_.begin(), batch_.end());
  batch_.clear();
  event.document = std::make_unique<pugi::xml_document>();
  pugi::xml_parse_result parsed =
      event.document->load_buffer_inplace(event.text.data(), event.text.size(), kRecordOptions, pugi::encoding_utf8);
  if (!parsed) return fail(damaged(parsed.description()));
  return event;
}

// A Close event carries no document. For Open, <table a="1"> becomes <table a="1"/>; a tag that
// already ends in "/>" loses that ending first and gets it back, so both forms parse as a complete
// element.
lib::Result<XmlEvent> XmlStream::tag_event(XmlEvent::Kind kind, std::string_view tag) {
  XmlEvent event;
  event.kind = kind;
  if (kind != XmlEvent::Kind::Open) return event;
  // The start tag alone, closed at once: its attributes are all that is wanted.
  std::string_view open = tag.substr(0, tag.size() - 1);
  if (open.ends_with('/')) open.remove_suffix(1);
  event.text.assign(open.begin(), open.end());
  event.text.push_back('/');
  event.text.push_back('>');
  event.document = std::make_unique<pugi::xml_document>();
  pugi::xml_parse_result parsed =
      event.document->load_buffer_inplace(event.text.data(), event.text.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) return fail(damaged(parsed.description()));
  return event;
}

}  // namespace spreadsheet
