#pragma once
// Strict readers of the records commands take as arguments (a transaction, a
// purchase order, a pay run...): each record lists its fields, each field how
// its JSON value is read, and which keys are required.
//
// The readers test JSON types and presence only: an integer must be written
// as one (1250.0 is refused), an optional key may be missing or null, a key
// with a default may be missing but not null, unknown keys are ignored. A
// failure is the reader's own description ("missing field `date`",
// "invalid type: floating point `1250.0`, expected i64", ...), which the
// command puts into its "invalid args" sentence. Whether the values make
// sense is the command's business.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/args.hpp"
#include "lib/result.hpp"

namespace lib::records {

using json = nlohmann::ordered_json;

// --- One value ----------------------------------------------------------------
// Each answers the reader's description of a value that does not fit, or
// empty when it fits.

inline std::string integer_problem(const json& value) { return describe_mismatch(value, ArgType::Integer); }

inline std::string number_problem(const json& value) {
  if (value.is_number()) return "";
  // The integer reader words a mismatch as "..., expected i64"; a number field
  // expects f64.
  std::string problem = integer_problem(value);
  if (problem.ends_with("i64")) problem.replace(problem.size() - 3, 3, "f64");
  return problem;
}

inline std::string text_problem(const json& value) { return describe_mismatch(value, ArgType::Text); }
inline std::string boolean_problem(const json& value) { return describe_mismatch(value, ArgType::Boolean); }

// --- Fields -------------------------------------------------------------------

template <class Record>
struct Field {
  std::string_view key;
  std::function<std::string(const json&, Record&)> read;
};

// A field read by `problem` and stored with `get<T>`; with `nullable`, null
// leaves the member as it is.
template <class Record, class Member, class Value = Member>
Field<Record> value_field(std::string_view key, Member Record::*member, std::string (*problem)(const json&),
                          bool nullable) {
  return {key, [member, problem, nullable](const json& value, Record& record) {
            if (nullable && value.is_null()) return std::string();
            auto found = problem(value);
            if (found.empty()) record.*member = value.get<Value>();
            return found;
          }};
}

template <class Record>
Field<Record> text(std::string_view key, std::string Record::*member) {
  return value_field<Record, std::string>(key, member, text_problem, false);
}

template <class Record>
Field<Record> optional_text(std::string_view key, std::optional<std::string> Record::*member) {
  return value_field<Record, std::optional<std::string>, std::string>(key, member, text_problem, true);
}

template <class Record>
Field<Record> integer(std::string_view key, std::int64_t Record::*member) {
  return value_field<Record, std::int64_t>(key, member, integer_problem, false);
}

template <class Record>
Field<Record> optional_integer(std::string_view key, std::optional<std::int64_t> Record::*member) {
  return value_field<Record, std::optional<std::int64_t>, std::int64_t>(key, member, integer_problem, true);
}

template <class Record>
Field<Record> number(std::string_view key, double Record::*member) {
  return value_field<Record, double>(key, member, number_problem, false);
}

template <class Record>
Field<Record> optional_number(std::string_view key, std::optional<double> Record::*member) {
  return value_field<Record, std::optional<double>, double>(key, member, number_problem, true);
}

template <class Record>
Field<Record> optional_boolean(std::string_view key, std::optional<bool> Record::*member) {
  return value_field<Record, std::optional<bool>, bool>(key, member, boolean_problem, true);
}

// A list of records read by `read_element`; null is refused (lists have a
// default, or are required).
template <class Record, class Element>
Field<Record> record_list(std::string_view key, std::vector<Element> Record::*member,
                          Result<Element> (*read_element)(const json&)) {
  return {key, [member, read_element](const json& value, Record& record) {
            if (!value.is_array()) return describe_mismatch(value, ArgType::RecordList);
            std::vector<Element> elements;
            for (const auto& element : value) {
              auto read = read_element(element);
              if (!read) return read.error();
              elements.push_back(std::move(*read));
            }
            record.*member = std::move(elements);
            return std::string();
          }};
}

// One record read by `read_element`, null refused.
template <class Record, class Element>
Field<Record> record(std::string_view key, Element Record::*member, Result<Element> (*read_element)(const json&)) {
  return {key, [member, read_element](const json& value, Record& record) {
            auto read = read_element(value);
            if (!read) return read.error();
            record.*member = std::move(*read);
            return std::string();
          }};
}

template <class Record>
Field<Record> integer_list(std::string_view key, std::vector<std::int64_t> Record::*member) {
  return {key, [member](const json& value, Record& record) {
            auto problem = describe_mismatch(value, ArgType::IntegerList);
            if (problem.empty()) record.*member = value.get<std::vector<std::int64_t>>();
            return problem;
          }};
}

// --- Records ------------------------------------------------------------------

// Walks the object's keys in their order, reading the listed ones, then
// reports the first missing required key. `name` is the record's name in a
// type mismatch ("expected struct PoInput").
template <class Record>
Result<Record> read_record(const json& value, std::string_view name, const std::vector<Field<Record>>& fields,
                           std::initializer_list<std::string_view> required) {
  if (!value.is_object()) return fail(describe_mismatch(value, ArgType::Record, name));
  Record record;
  std::set<std::string_view> seen;
  for (const auto& [key, field_value] : value.items()) {
    // Captured under a name of its own: clang 14, which builds the fuzz
    // targets, refuses to capture a structured binding in a lambda.
    const std::string& name_read = key;
    auto field = std::find_if(fields.begin(), fields.end(), [&](const auto& f) { return f.key == name_read; });
    if (field == fields.end()) continue;
    if (auto problem = field->read(field_value, record); !problem.empty()) return fail(problem);
    seen.insert(field->key);
  }
  for (auto key : required)
    if (!seen.contains(key)) return fail("missing field `" + std::string(key) + "`");
  return record;
}

// "invalid args `{key}` for command `{command}`: {problem}", the dispatcher's
// form for an argument that cannot be read.
inline Failure command_args_failure(std::string_view key, std::string_view command, std::string_view problem) {
  return fail("invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " +
              std::string(problem));
}

// Reads a command's record argument `key` with `read`, refused in the
// dispatcher's form.
template <class Record>
Result<Record> read_arg(const json& value, std::string_view key, std::string_view command,
                        Result<Record> (*read)(const json&)) {
  auto record = read(value);
  if (!record) return command_args_failure(key, command, record.error());
  return record;
}

}  // namespace lib::records
