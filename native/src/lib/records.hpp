#pragma once
// Strict readers of the records commands take as arguments (a transaction, a
// budget, a stock change, …). A record is read field by field from a list
// that names each camelCase key and where its value goes:
//
//   static const std::vector<lib::RecordField<Line>> fields = {
//       lib::integer_field("accountId", &Line::account_id),
//       lib::optional_text_field("memo", &Line::memo),
//   };
//   return lib::read_record(value, "Line", fields, {"accountId"});
//
// The readers test JSON types and presence only: an integer must be written
// as one (1250.0 is refused), an optional key may be missing or null, a key
// with a default may be missing but not null, unknown keys are ignored.
// Whether the values make sense is the command's business. A failure is the
// reader's description ("missing field `date`", "invalid type: floating point
// `1250.0`, expected i64", …), which a command words as the dispatcher does
// with command_args_failure.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/args.hpp"
#include "lib/result.hpp"

namespace lib {

// The description of a value that is not of the type, or empty when it is.
std::string integer_problem(const nlohmann::ordered_json& value);
std::string number_problem(const nlohmann::ordered_json& value);  // integer or floating point
std::string text_problem(const nlohmann::ordered_json& value);
std::string boolean_problem(const nlohmann::ordered_json& value);

// "invalid args `{key}` for command `{command}`: {problem}", the dispatcher's
// form for an argument that cannot be read.
Failure command_args_failure(std::string_view key, std::string_view command, std::string_view problem);

template <class Record>
struct RecordField {
  std::string_view key;
  // Stores the value in the record; answers the problem, or empty.
  std::function<std::string(const nlohmann::ordered_json&, Record&)> read;
};

namespace record_detail {

// A field whose value, once `problem` accepts it, is stored with get<T>.
template <class Record, class T>
RecordField<Record> typed(std::string_view key, T Record::*member,
                          std::string (*problem)(const nlohmann::ordered_json&)) {
  return {key, [member, problem](const nlohmann::ordered_json& value, Record& record) {
            auto found = problem(value);
            if (found.empty()) record.*member = value.template get<T>();
            return found;
          }};
}

// The same for an optional member: null leaves it empty.
template <class Record, class T>
RecordField<Record> optional(std::string_view key, std::optional<T> Record::*member,
                             std::string (*problem)(const nlohmann::ordered_json&)) {
  return {key, [member, problem](const nlohmann::ordered_json& value, Record& record) {
            if (value.is_null()) return std::string();
            auto found = problem(value);
            if (found.empty()) record.*member = value.template get<T>();
            return found;
          }};
}

}  // namespace record_detail

template <class Record>
RecordField<Record> text_field(std::string_view key, std::string Record::*member) {
  return record_detail::typed(key, member, &text_problem);
}
template <class Record>
RecordField<Record> optional_text_field(std::string_view key, std::optional<std::string> Record::*member) {
  return record_detail::optional(key, member, &text_problem);
}
template <class Record>
RecordField<Record> integer_field(std::string_view key, std::int64_t Record::*member) {
  return record_detail::typed(key, member, &integer_problem);
}
template <class Record>
RecordField<Record> optional_integer_field(std::string_view key, std::optional<std::int64_t> Record::*member) {
  return record_detail::optional(key, member, &integer_problem);
}
template <class Record>
RecordField<Record> number_field(std::string_view key, double Record::*member) {
  return record_detail::typed(key, member, &number_problem);
}
template <class Record>
RecordField<Record> optional_number_field(std::string_view key, std::optional<double> Record::*member) {
  return record_detail::optional(key, member, &number_problem);
}
template <class Record>
RecordField<Record> optional_boolean_field(std::string_view key, std::optional<bool> Record::*member) {
  return record_detail::optional(key, member, &boolean_problem);
}

// A JSON list read element by element with `read_element`; the failure is
// the first element's that doesn't fit.
template <class Element>
Result<std::vector<Element>> read_list(const nlohmann::ordered_json& value,
                                       Result<Element> (*read_element)(const nlohmann::ordered_json&)) {
  if (!value.is_array()) return fail(describe_mismatch(value, ArgType::RecordList));
  std::vector<Element> elements;
  for (const auto& element : value) {
    auto read = read_element(element);
    if (!read) return read.failure();
    elements.push_back(std::move(*read));
  }
  return elements;
}

// A list of records read by `read_element`; null is refused (lists have a
// default, or are required).
template <class Record, class Element>
RecordField<Record> record_list_field(std::string_view key, std::vector<Element> Record::*member,
                                      Result<Element> (*read_element)(const nlohmann::ordered_json&)) {
  return {key, [member, read_element](const nlohmann::ordered_json& value, Record& record) {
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

// One record read by `read_element`; null is refused.
template <class Record, class Element>
RecordField<Record> record_field(std::string_view key, Element Record::*member,
                                 Result<Element> (*read_element)(const nlohmann::ordered_json&)) {
  return {key, [member, read_element](const nlohmann::ordered_json& value, Record& record) {
            auto read = read_element(value);
            if (!read) return read.error();
            record.*member = std::move(*read);
            return std::string();
          }};
}

template <class Record>
RecordField<Record> integer_list_field(std::string_view key, std::vector<std::int64_t> Record::*member) {
  return {key, [member](const nlohmann::ordered_json& value, Record& record) {
            auto problem = describe_mismatch(value, ArgType::IntegerList);
            if (problem.empty()) record.*member = value.get<std::vector<std::int64_t>>();
            return problem;
          }};
}

// Walks the object's keys in their order, reading the listed ones, then
// reports the first missing required key.
template <class Record>
Result<Record> read_record(const nlohmann::ordered_json& value, std::string_view name,
                           const std::vector<RecordField<Record>>& fields,
                           std::initializer_list<std::string_view> required) {
  if (!value.is_object()) return fail(describe_mismatch(value, ArgType::Record, name));
  Record record;
  std::set<std::string_view> seen;
  // Not a structured binding: clang 14 can't capture one in the lambda.
  for (const auto& item : value.items()) {
    const std::string& key = item.key();
    auto field = std::find_if(fields.begin(), fields.end(), [&](const auto& f) { return f.key == key; });
    if (field == fields.end()) continue;
    if (auto problem = field->read(item.value(), record); !problem.empty()) return fail(problem);
    seen.insert(field->key);
  }
  for (auto key : required)
    if (!seen.contains(key)) return fail("missing field `" + std::string(key) + "`");
  return record;
}

// A record argument read with `reader`, refused in the dispatcher's form.
template <class Record>
Result<Record> read_record_arg(const nlohmann::ordered_json& value, std::string_view key, std::string_view command,
                               Result<Record> (*reader)(const nlohmann::ordered_json&)) {
  auto record = reader(value);
  if (!record) return command_args_failure(key, command, record.error());
  return record;
}

}  // namespace lib
