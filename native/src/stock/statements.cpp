/*
 * Turns SQL text and JSON parameters into a statement on the write's own connection, so its work
 * belongs to that write, and stops at the first failure of preparing, binding or running.
 */
#include "stock/statements.hpp"

namespace stock {

lib::Result<db::Statement> prepare_bound(writes::Write& write, std::string_view sql,
                                         const nlohmann::ordered_json& params) {
  auto statement = write.connection().prepare(sql);
  if (!statement) return statement.failure();
  if (auto bound = statement->bind_all(params); !bound) return bound.failure();
  return statement;
}

lib::Status run_bound(writes::Write& write, std::string_view sql,
                      const nlohmann::ordered_json& params) {
  auto statement = prepare_bound(write, sql, params);
  if (!statement) return statement.failure();
  return statement->run();
}

}  // namespace stock
