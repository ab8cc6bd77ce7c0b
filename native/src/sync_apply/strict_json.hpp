#pragma once
// The strict reading of the change-set format's records: a tree of the text
// that also remembers, for every object, which keys it was given more than
// once (the plain parser keeps the last silently), and readers of a record's
// fields that fail with the reader's own words.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "lib/result.hpp"

namespace sync_apply {

class StrictJson {
 public:
  // Parses the text; a syntax error fails with "{what} at line {} column {}".
  static lib::Result<StrictJson> parse(std::string_view text);

  const nlohmann::json& root() const { return root_; }

  // A record: `object` must be a JSON object; `required` fields must be
  // present, none of `fields` may be given twice. Failures name the field.
  lib::Status check_record(const nlohmann::json& object, std::initializer_list<std::string_view> fields,
                           std::initializer_list<std::string_view> required) const;

  // The text's end as " at line {} column {}", where record failures point.
  std::string at_end() const { return end_position_; }

 private:
  nlohmann::json root_;
  // Per object (by the address of its map, which moves do not change), the
  // keys it was given twice.
  std::unordered_map<const nlohmann::json::object_t*, std::set<std::string>> repeated_;
  std::string end_position_;
};

// Field readers. Each takes the record and a field name and fails with the
// reader's text ("invalid type: …, expected …") when the value does not fit.
// Optional readers treat a missing key and null alike.
lib::Result<std::int64_t> read_integer(const nlohmann::json& record, const char* field);
lib::Result<std::string> read_text(const nlohmann::json& record, const char* field);
lib::Result<std::optional<std::int64_t>> read_optional_integer(const nlohmann::json& record, const char* field);
lib::Result<std::optional<std::string>> read_optional_text(const nlohmann::json& record, const char* field);

// "a string", "integer `5`", … as the reader words a value it did not expect.
std::string describe_json_value(const nlohmann::json& value);

}  // namespace sync_apply
