/*
 * Turns JSON text into a tree while recording which keys each object repeats, then checks and
 * reads records from that tree. Parsing feeds SAX events to a builder that fills the tree and the
 * repeated-key map of one StrictJson. A caller goes from parse to check_record on an object of
 * that same tree, and then to the field readers, which rely on that check for the presence of
 * required fields. Bad input comes back as a failed result whose text is worded here.
 */
#include "sync_apply/strict_json.hpp"

#include <vector>

namespace sync_apply {

namespace {

using nlohmann::json;

std::string line_and_column(std::string_view text, std::size_t bytes) {
  std::size_t line = 1, column = 0;
  for (std::size_t i = 0; i < bytes && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
  return " at line " + std::to_string(line) + " column " + std::to_string(column);
}

// Builds the tree like nlohmann's own DOM reader, noting repeated keys.
class RecordingBuilder : public nlohmann::json_sax<json> {
 public:
  RecordingBuilder(json& root, std::unordered_map<const json::object_t*, std::set<std::string>>& repeated)
      : root_(root), repeated_(repeated) {}

  bool null() override { return put(json(nullptr)); }
  bool boolean(bool value) override { return put(json(value)); }
  bool number_integer(number_integer_t value) override { return put(json(value)); }
  bool number_unsigned(number_unsigned_t value) override { return put(json(value)); }
  bool number_float(number_float_t value, const string_t&) override { return put(json(value)); }
  bool string(string_t& value) override { return put(json(std::move(value))); }
  // JSON text has no binary values; the interface merely demands the method.
  bool binary(binary_t&) override { return put(json()); }
  bool start_object(std::size_t) override {
    // The container is placed under its own key before any inner key arrives, so one pending_key_
    // is enough at every depth.
    json* made = place(json::object());
    stack_.push_back(made);
    return true;
  }
  bool key(string_t& name) override {
    json& object = *stack_.back();
    // Must run before the value is placed, since placing creates the key. The object's map address
    // identifies it in repeated_.
    if (object.contains(name)) repeated_[object.get_ptr<json::object_t*>()].insert(name);
    pending_key_ = std::move(name);
    return true;
  }
  bool end_object() override {
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override {
    json* made = place(json::array());
    stack_.push_back(made);
    return true;
  }
  bool end_array() override {
    stack_.pop_back();
    return true;
  }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error) override {
    error_position_ = position;
    error_text_ = error.what();
    // False stops the parse and makes sax_parse return false.
    return false;
  }

  std::size_t error_position_ = 0;
  std::string error_text_;

 private:
  bool put(json value) {
    place(std::move(value));
    return true;
  }
  json* place(json value) {
    if (stack_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    json& parent = *stack_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    // A repeated key finds its existing slot, so the last value wins.
    json& slot = parent[pending_key_];
    slot = std::move(value);
    return &slot;
  }

  json& root_;
  std::unordered_map<const json::object_t*, std::set<std::string>>& repeated_;
  // The open containers, innermost last. The pointers stay valid because a parent array gets no
  // new element while a child is open, so its storage cannot move.
  std::vector<json*> stack_;
  std::string pending_key_;
};

// nlohmann's texts begin "[json.exception.parse_error.101] parse error at
// line 1, column 5: "; what follows is the reader's own wording.
std::string syntax_words(const std::string& what) {
  // Cuts at the first ": " only, so later ones stay in the message; a text without one is kept
  // whole.
  auto colon = what.find(": ");
  std::string words = colon == std::string::npos ? what : what.substr(colon + 2);
  return words;
}

}  // namespace

lib::Result<StrictJson> StrictJson::parse(std::string_view text) {
  StrictJson parsed;
  RecordingBuilder builder(parsed.root_, parsed.repeated_);
  // The final true is strict mode: anything but whitespace after the value is an error.
  const bool ok = json::sax_parse(text.begin(), text.end(), &builder, json::input_format_t::json, true);
  if (!ok)
    return lib::fail(syntax_words(builder.error_text_) + line_and_column(text, builder.error_position_ - 1));
  parsed.end_position_ = line_and_column(text, text.size());
  return parsed;
}

lib::Status StrictJson::check_record(const json& object, std::initializer_list<std::string_view> fields,
                                     std::initializer_list<std::string_view> required) const {
  // The order decides which failure is reported: type, then repeats, then missing fields. Repeats
  // are looked up by address, so `object` must belong to this tree; a copy would seem to have
  // none. A repeated key outside `fields` passes, and a required field holding null counts as
  // present.
  if (!object.is_object())
    return lib::fail("invalid type: " + describe_json_value(object) + ", expected a record" + at_end());
  if (auto found = repeated_.find(object.get_ptr<const json::object_t*>()); found != repeated_.end())
    for (std::string_view field : fields)
      if (found->second.contains(std::string(field)))
        return lib::fail("duplicate field `" + std::string(field) + "`" + at_end());
  for (std::string_view field : required)
    if (!object.contains(field)) return lib::fail("missing field `" + std::string(field) + "`" + at_end());
  return {};
}

std::string describe_json_value(const json& value) {
  switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case json::value_t::number_float: return "floating point `" + value.dump() + "`";
    // dump() adds the quotes and escapes.
    case json::value_t::string: return "string " + value.dump();
    case json::value_t::array: return "sequence";
    case json::value_t::object: return "map";
    default: return "value";
  }
}

namespace {

// Gives no position, unlike check_record, because the readers see only the record.
lib::Failure wrong_type(const json& value, const char* expected) {
  return lib::fail("invalid type: " + describe_json_value(value) + ", expected " + expected);
}

}  // namespace

lib::Result<std::int64_t> read_integer(const json& record, const char* field) {
  // at() throws on a missing key, so the field must be known to be present.
  const json& value = record.at(field);
  // nlohmann stores 5 as unsigned and -5 as signed, and is_number_integer() is true for both,
  // hence the second test.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    // 9223372036854775807 passes, while 9223372036854775808 gets the "invalid value" text. From
    // 2^64 up the parser yields a floating point number, which ends as a wrong type, as 1.0 does.
    if (number <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(number);
    return lib::fail("invalid value: integer `" + value.dump() + "`, expected i64");
  }
  return wrong_type(value, "i64");
}

lib::Result<std::string> read_text(const json& record, const char* field) {
  // Throws on a missing key, as in read_integer.
  const json& value = record.at(field);
  if (!value.is_string()) return wrong_type(value, "a string");
  return value.get<std::string>();
}

lib::Result<std::optional<std::int64_t>> read_optional_integer(const json& record, const char* field) {
  auto found = record.find(field);
  // Returning here for a missing key keeps at() in read_integer from throwing. A present value of
  // the wrong type is still a failure, not an empty optional.
  if (found == record.end() || found->is_null()) return std::optional<std::int64_t>();
  auto number = read_integer(record, field);
  if (!number) return number.failure();
  return std::optional<std::int64_t>(*number);
}

lib::Result<std::optional<std::string>> read_optional_text(const json& record, const char* field) {
  auto found = record.find(field);
  // An empty string is not null, so it comes back as a present value.
  if (found == record.end() || found->is_null()) return std::optional<std::string>();
  auto text = read_text(record, field);
  if (!text) return text.failure();
  return std::optional<std::string>(*text);
}

}  // namespace sync_apply
