#include "lib/args.hpp"
#include "lib/json_text.hpp"

#include <cmath>
#include <set>
#include <sstream>

namespace lib {

using json = nlohmann::ordered_json;

namespace {

std::string unexpected(const json& value) {
  switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case json::value_t::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case json::value_t::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case json::value_t::number_float: {
      std::ostringstream text;
      double number = value.get<double>();
      text << number;
      if (text.str().find_first_of(".eE") == std::string::npos && std::isfinite(number)) text << ".0";
      return "floating point `" + text.str() + "`";
    }
    case json::value_t::string: return "string " + lib::json_text(json(value.get<std::string>()));
    case json::value_t::array: return "sequence";
    case json::value_t::object: return "map";
    default: return "a value";
  }
}

std::string expected(ArgType type, std::string_view record) {
  switch (type) {
    case ArgType::Text: return "a string";
    case ArgType::Integer: return "i64";
    case ArgType::Boolean: return "a boolean";
    case ArgType::Record: return record.empty() ? "a map" : "struct " + std::string(record);
    default: return "a sequence";
  }
}

std::string invalid_type(const json& value, const std::string& wanted) {
  return "invalid type: " + unexpected(value) + ", expected " + wanted;
}

bool is_integer(const json& value) {
  if (value.is_number_integer()) return true;
  return false;
}

// The mismatch of one list element, or empty when it fits.
std::string element_mismatch(const json& element, ArgType list_type, std::string_view record) {
  switch (list_type) {
    case ArgType::IntegerList:
      return is_integer(element) && !(element.is_number_unsigned() && element.get<std::uint64_t>() > INT64_MAX)
                 ? ""
                 : invalid_type(element, "i64");
    case ArgType::TextList: return element.is_string() ? "" : invalid_type(element, "a string");
    case ArgType::NullableTextList:
      return element.is_string() || element.is_null() ? "" : invalid_type(element, "a string");
    case ArgType::Bytes:
      if (!is_integer(element)) return invalid_type(element, "u8");
      if (element.is_number_unsigned() ? element.get<std::uint64_t>() > 255
                                       : (element.get<std::int64_t>() < 0 || element.get<std::int64_t>() > 255))
        return "invalid value: " + unexpected(element) + ", expected u8";
      return "";
    case ArgType::RecordList:
      return element.is_object() ? "" : invalid_type(element, record.empty() ? "a map" : "struct " + std::string(record));
    default: return "";
  }
}

}  // namespace

std::string describe_mismatch(const json& value, ArgType type, std::string_view record) {
  switch (type) {
    case ArgType::Json: return "";
    case ArgType::Text: return value.is_string() ? "" : invalid_type(value, expected(type, record));
    case ArgType::Boolean: return value.is_boolean() ? "" : invalid_type(value, expected(type, record));
    case ArgType::Record: return value.is_object() ? "" : invalid_type(value, expected(type, record));
    case ArgType::Integer:
      if (value.is_number_unsigned() && value.get<std::uint64_t>() > INT64_MAX)
        return "invalid value: " + unexpected(value) + ", expected i64";
      return is_integer(value) ? "" : invalid_type(value, expected(type, record));
    default:
      if (!value.is_array()) return invalid_type(value, expected(type, record));
      for (const auto& element : value)
        if (auto problem = element_mismatch(element, type, record); !problem.empty()) return problem;
      return "";
  }
}

std::string repeated_key_failure(std::string_view command, const RepeatedKey& repeated) {
  return "invalid args `" + repeated.argument + "` for command `" + std::string(command) +
         "`: duplicate field `" + repeated.field + "`";
}

namespace {

// A Bytes argument read into a byte array: its value in the object is the
// empty array left in its place.
const ByteArray* read_byte_array(const CallArgs& args, std::string_view key, const json& value) {
  if (!value.is_array()) return nullptr;
  auto found = args.byte_arrays.find(key);
  return found == args.byte_arrays.end() ? nullptr : &found->second;
}

}  // namespace

namespace {

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool is_bytes_key(const std::vector<ArgSpec>& specs, std::string_view key) {
  for (const auto& spec : specs)
    if (spec.type == ArgType::Bytes && spec.key == key) return true;
  return false;
}

// Where the JSON value starting at `at` ends, or npos when the scan can't tell.
size_t skip_value(std::string_view text, size_t at) {
  int depth = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '"') {
      for (++at; at < text.size() && text[at] != '"'; ++at)
        if (text[at] == '\\') ++at;
      if (at >= text.size()) return std::string_view::npos;
      if (depth == 0) return at + 1;
    } else if (c == '[' || c == '{') {
      ++depth;
    } else if (c == ']' || c == '}') {
      if (depth == 0) return at;  // the end of the enclosing object
      if (--depth == 0) return at + 1;
    } else if (depth == 0 && (c == ',' || is_json_space(c))) {
      return at;
    }
  }
  return depth == 0 ? at : std::string_view::npos;
}

// The plain case, fast: a byte array of decimal numbers 0 to 255 starting at
// `at` ("["), read into `array`; answers where it ends, or npos for anything
// else (the general reader then reads the call and words any problem).
size_t read_plain_bytes(std::string_view text, size_t at, ByteArray& array) {
  ++at;
  auto skip_space = [&] {
    while (at < text.size() && is_json_space(text[at])) ++at;
  };
  skip_space();
  if (at < text.size() && text[at] == ']') return at + 1;
  for (;;) {
    skip_space();
    const size_t start = at;
    unsigned value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 4)
      value = value * 10 + static_cast<unsigned>(text[at++] - '0');
    const size_t digits = at - start;
    if (digits == 0 || digits > 3 || value > 255 || (digits > 1 && text[start] == '0')) return std::string_view::npos;
    if (array.bytes.size() <= kMaxFileBytes) array.bytes.push_back(static_cast<std::uint8_t>(value));
    skip_space();
    if (at >= text.size()) return std::string_view::npos;
    if (text[at] == ']') return at + 1;
    if (text[at] != ',') return std::string_view::npos;
    ++at;
  }
}

// The call's text with the plain byte arrays of its top-level Bytes
// arguments taken out into `arrays` (an empty array left in their place), or
// none when the text isn't that plain.
std::optional<std::string> take_plain_byte_arrays(std::string_view text, const std::vector<ArgSpec>& specs,
                                                  ByteArrays& arrays) {
  size_t at = 0;
  auto skip_space = [&] {
    while (at < text.size() && is_json_space(text[at])) ++at;
  };
  skip_space();
  if (at >= text.size() || text[at] != '{') return std::nullopt;
  std::string rest;
  size_t copied = 0;
  for (++at;;) {
    skip_space();
    if (at < text.size() && text[at] == '}') break;
    if (at >= text.size() || text[at] != '"') return std::nullopt;
    const size_t key_end = text.find('"', at + 1);
    if (key_end == std::string_view::npos) return std::nullopt;
    const std::string_view key = text.substr(at + 1, key_end - at - 1);
    if (key.find('\\') != std::string_view::npos) return std::nullopt;
    at = key_end + 1;
    skip_space();
    if (at >= text.size() || text[at] != ':') return std::nullopt;
    ++at;
    skip_space();
    if (at < text.size() && text[at] == '[' && is_bytes_key(specs, key)) {
      ByteArray array;
      const size_t end = read_plain_bytes(text, at, array);
      if (end == std::string_view::npos) return std::nullopt;
      arrays[std::string(key)] = std::move(array);
      rest.append(text.substr(copied, at - copied)).append("[]");
      copied = at = end;
    } else {
      at = skip_value(text, at);
      if (at == std::string_view::npos) return std::nullopt;
    }
    skip_space();
    if (at < text.size() && text[at] == ',') {
      ++at;
      continue;
    }
    if (at < text.size() && text[at] == '}') break;
    return std::nullopt;
  }
  return rest.append(text.substr(copied));
}

}  // namespace

namespace {

// Notes the first key written twice within one object, at any depth. The keys
// of each open object are kept by the parser's depth rather than pushed and
// popped at the object's ends: the parser reports no end for an object inside
// a value the callback discards (a byte array's elements are discarded as they
// are read).
class RepeatedKeyNoter {
 public:
  explicit RepeatedKeyNoter(std::optional<RepeatedKey>& repeated) : repeated_(repeated) {}

  void note(int depth, json::parse_event_t event, const json& parsed) {
    if (event == json::parse_event_t::object_start) {
      // The object opening here holds the keys at depth + 1.
      keys_.resize(static_cast<size_t>(depth) + 1);
      keys_.back().clear();
    } else if (event == json::parse_event_t::key) {
      const auto& name = parsed.get_ref<const std::string&>();
      if (depth == 1) argument_ = name;
      if (!keys_[static_cast<size_t>(depth) - 1].insert(name).second && !repeated_)
        repeated_ = RepeatedKey{argument_, name};
    }
  }

 private:
  std::optional<RepeatedKey>& repeated_;
  std::vector<std::set<std::string, std::less<>>> keys_;  // by depth, the keys of the object open there
  std::string argument_;                                 // the top-level key being read
};

json parse_noting_repeats(std::string_view text, std::optional<RepeatedKey>& repeated) {
  RepeatedKeyNoter noter(repeated);
  auto note = [&](int depth, json::parse_event_t event, json& parsed) {
    noter.note(depth, event, parsed);
    return true;
  };
  return json::parse(text.begin(), text.end(), note, /*allow_exceptions=*/false);
}

// The general reader: any JSON text, its top-level Bytes arrays read element
// by element into args.byte_arrays, each element worded as check_args would.
bool read_call_text_in_full(std::string_view text, const std::vector<ArgSpec>& specs, CallArgs& args) {
  RepeatedKeyNoter noter(args.repeated);
  std::string key;
  ByteArray* filling = nullptr;
  // Depth 1 is the call's object; a byte array's elements are at depth 2.
  auto read = [&](int depth, json::parse_event_t event, json& parsed) {
    using Event = json::parse_event_t;
    noter.note(depth, event, parsed);
    if (!filling) {
      if (depth == 1 && event == Event::key) key = parsed.get<std::string>();
      if (depth == 1 && event == Event::array_start && is_bytes_key(specs, key)) {
        filling = &args.byte_arrays[key];
        *filling = ByteArray{};
      }
      return true;
    }
    if (depth == 1 && event == Event::array_end) {
      filling = nullptr;
      return true;
    }
    if (depth == 2 && (event == Event::value || event == Event::array_start || event == Event::object_start)) {
      json element = event == Event::value          ? std::move(parsed)
                     : event == Event::array_start ? json::array()
                                                   : json::object();
      auto problem = element_mismatch(element, ArgType::Bytes, {});
      if (!problem.empty()) {
        if (filling->problem.empty()) filling->problem = std::move(problem);
      } else if (filling->bytes.size() <= kMaxFileBytes) {
        filling->bytes.push_back(static_cast<std::uint8_t>(element.get<std::uint64_t>()));
      }
    }
    return false;  // kept in the byte array, not in the object
  };
  args.byte_arrays.clear();
  args.repeated.reset();
  args.object = json::parse(text.begin(), text.end(), read, /*allow_exceptions=*/false);
  return !args.object.is_discarded();
}

}  // namespace

json parse_call_text(std::string_view text, std::optional<RepeatedKey>& repeated) {
  repeated.reset();
  return parse_noting_repeats(text, repeated);
}

bool read_call_text(std::string_view text, const std::vector<ArgSpec>& specs, CallArgs& args) {
  // Most calls carry no byte array, and those that do carry plain ones: taken
  // out by a quick scan, the rest of the text is small, and its parse notes
  // repeated keys (every key of the call is still in it, only the numbers of
  // the byte arrays are gone). Anything else goes to the general reader, which
  // words every problem as the JSON reader does.
  ByteArrays plain;
  if (auto rest = take_plain_byte_arrays(text, specs, plain)) {
    std::optional<RepeatedKey> repeated;
    json object = parse_noting_repeats(plain.empty() ? text : std::string_view(*rest), repeated);
    if (!object.is_discarded()) {
      args.object = std::move(object);
      args.byte_arrays = std::move(plain);
      args.repeated = std::move(repeated);
      return true;
    }
  }
  return read_call_text_in_full(text, specs, args);
}

bool take_file_body(std::string_view body, const std::vector<ArgSpec>& specs, CallArgs& args) {
  const ArgSpec* file = nullptr;
  for (const auto& spec : specs) {
    if (spec.type != ArgType::Bytes) continue;
    if (file) return false;
    file = &spec;
  }
  if (!file) return false;
  ByteArray array;
  const auto kept = body.substr(0, kMaxFileBytes + 1);
  array.bytes.assign(kept.begin(), kept.end());
  args.object = json::object({{std::string(file->key), json::array()}});
  args.byte_arrays = {};
  args.byte_arrays.emplace(std::string(file->key), std::move(array));
  args.bytes_payload = false;
  return true;
}

Status check_args(std::string_view command, const std::vector<ArgSpec>& specs, const CallArgs& args) {
  for (const auto& spec : specs) {
    if (args.repeated && args.repeated->argument == spec.key) return fail(repeated_key_failure(command, *args.repeated));
    if (args.bytes_payload)
      return fail("command " + std::string(command) + " expected a value for key " + std::string(spec.key) +
                  " but the IPC call used a bytes payload");
    auto found = args.object.find(spec.key);
    bool absent = found == args.object.end();
    if (absent || found->is_null()) {
      if (spec.optional) continue;
      if (absent)
        return fail("command " + std::string(command) + " missing required key " + std::string(spec.key));
    }
    const ByteArray* array = spec.type == ArgType::Bytes ? read_byte_array(args, spec.key, *found) : nullptr;
    if (auto problem = array ? array->problem : describe_mismatch(*found, spec.type, spec.record); !problem.empty())
      return fail("invalid args `" + std::string(spec.key) + "` for command `" + std::string(command) +
                  "`: " + problem);
  }
  // A repeated key the command doesn't read is still a malformed call.
  if (args.repeated) return fail(repeated_key_failure(command, *args.repeated));
  return {};
}

namespace {
const json& null_json() {
  static const json null;
  return null;
}
}  // namespace

const json& Args::json(std::string_view key) const {
  auto found = object_.find(key);
  return found == object_.end() ? null_json() : *found;
}

bool Args::has(std::string_view key) const { return !json(key).is_null(); }

std::string Args::text(std::string_view key) const { return json(key).get<std::string>(); }
std::optional<std::string> Args::optional_text(std::string_view key) const {
  if (!has(key)) return std::nullopt;
  return text(key);
}
std::int64_t Args::integer(std::string_view key) const { return json(key).get<std::int64_t>(); }
std::optional<std::int64_t> Args::optional_integer(std::string_view key) const {
  if (!has(key)) return std::nullopt;
  return integer(key);
}
bool Args::boolean(std::string_view key) const { return json(key).get<bool>(); }
std::optional<bool> Args::optional_boolean(std::string_view key) const {
  if (!has(key)) return std::nullopt;
  return boolean(key);
}
std::vector<std::int64_t> Args::integers(std::string_view key) const {
  return has(key) ? json(key).get<std::vector<std::int64_t>>() : std::vector<std::int64_t>{};
}
std::vector<std::string> Args::texts(std::string_view key) const {
  return has(key) ? json(key).get<std::vector<std::string>>() : std::vector<std::string>{};
}
const ByteArray* Args::byte_array(std::string_view key) const {
  if (!byte_arrays_ || !json(key).is_array()) return nullptr;
  auto found = byte_arrays_->find(key);
  return found == byte_arrays_->end() ? nullptr : &found->second;
}

std::span<const std::uint8_t> Args::bytes(std::string_view key) const {
  if (const ByteArray* array = byte_array(key)) return array->bytes;
  if (!has(key)) return {};
  auto found = converted_.find(key);
  if (found == converted_.end())
    found = converted_.emplace(std::string(key), ByteArray{json(key).get<std::vector<std::uint8_t>>(), {}}).first;
  return found->second.bytes;
}

Result<std::span<const std::uint8_t>> Args::file_bytes(std::string_view key) const {
  auto contents = bytes(key);
  if (contents.size() > kMaxFileBytes) return fail(kFileTooLargeText);
  return contents;
}

}  // namespace lib
