/*
 * Each reader narrows the one before it: query_integer uses query_value, which uses query_row,
 * which takes the first of query_rows' rows, and a failure passes up unchanged. None of them adds
 * a LIMIT, so SQL that can match many rows should carry its own.
 */
#include "ledger/query.hpp"

#include "db/sql.hpp"

namespace ledger {

lib::Result<json> query_rows(writes::Write& write, std::string_view sql, const json& params) {
  return db::select(write.connection(), sql, params);
}

lib::Result<std::optional<json>> query_row(writes::Write& write, std::string_view sql, const json& params) {
  auto rows = query_rows(write, sql, params);
  if (!rows) return rows.failure();
  if (rows->empty()) return std::optional<json>();
  return std::optional<json>(std::move((*rows)[0]));
}

lib::Result<json> query_value(writes::Write& write, std::string_view sql, const json& params) {
  auto row = query_row(write, sql, params);
  if (!row) return row.failure();
  if (!*row || (*row)->empty()) return json(nullptr);
  return (*row)->begin().value();
}

lib::Result<std::int64_t> query_integer(writes::Write& write, std::string_view sql, const json& params) {
  auto value = query_value(write, sql, params);
  if (!value) return value.failure();
  // Text gives 0 as well, since only a JSON number is converted; a real such as 2.75 is cut to 2.
  return value->is_number() ? value->get<std::int64_t>() : std::int64_t{0};
}

lib::Result<std::int64_t> execute(writes::Write& write, std::string_view sql, const json& params) {
  auto result = db::execute(write.connection(), sql, params);
  if (!result) return result.failure();
  return result->rows_affected;
}

}  // namespace ledger
