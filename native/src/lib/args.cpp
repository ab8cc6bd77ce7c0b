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

json parse_call_text(std::string_view text, std::optional<RepeatedKey>& repeated) {
  std::vector<std::set<std::string>> open_objects;  // the keys seen in each open object
  std::string argument;                            // the top-level key being read
  auto note = [&](int, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start: open_objects.emplace_back(); break;
      case json::parse_event_t::object_end: open_objects.pop_back(); break;
      case json::parse_event_t::key: {
        std::string name = parsed.get<std::string>();
        if (open_objects.size() == 1) argument = name;
        if (!open_objects.back().insert(name).second && !repeated) repeated = RepeatedKey{argument, std::move(name)};
        break;
      }
      default: break;
    }
    return true;
  };
  return json::parse(text.begin(), text.end(), note, /*allow_exceptions=*/false);
}

std::string repeated_key_failure(std::string_view command, const RepeatedKey& repeated) {
  return "invalid args `" + repeated.argument + "` for command `" + std::string(command) +
         "`: duplicate field `" + repeated.field + "`";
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
    if (auto problem = describe_mismatch(*found, spec.type, spec.record); !problem.empty())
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
std::vector<std::uint8_t> Args::bytes(std::string_view key) const {
  return has(key) ? json(key).get<std::vector<std::uint8_t>>() : std::vector<std::uint8_t>{};
}

}  // namespace lib
