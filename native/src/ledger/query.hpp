#pragma once
// Running SQL on an open write: the few shapes the ledger's commands need.
// Parameters are a JSON list bound by number ($1 or ?1 is the first value, a
// bare ? takes the next); a failure is the database's own text.
#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/result.hpp"
#include "writes/write_path.hpp"

namespace ledger {

using json = nlohmann::ordered_json;

// Every row, each an object keyed by column name.
lib::Result<json> query_rows(writes::Write& write, std::string_view sql, const json& params = json::array());

// The first row, or none.
lib::Result<std::optional<json>> query_row(writes::Write& write, std::string_view sql,
                                           const json& params = json::array());

// The first column of the first row; null when there is no row.
lib::Result<json> query_value(writes::Write& write, std::string_view sql, const json& params = json::array());

// The first column of the first row as an integer (0 for NULL or no row).
lib::Result<std::int64_t> query_integer(writes::Write& write, std::string_view sql,
                                        const json& params = json::array());

// Runs one statement; answers the rows it changed itself.
lib::Result<std::int64_t> execute(writes::Write& write, std::string_view sql, const json& params = json::array());

// A parameter list. Always an array: a braced list such as {"bill", 5} would
// read as a JSON object instead.
template <class... Values>
json params(const Values&... values) {
  json list = json::array();
  (list.push_back(json(values)), ...);
  return list;
}

// An optional value as JSON: null when none.
template <class T>
json or_null(const std::optional<T>& value) {
  return value ? json(*value) : json(nullptr);
}

// A column's value as an integer: none when it is NULL (or not an integer).
inline std::optional<std::int64_t> optional_integer(const json& value) {
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

}  // namespace ledger
