#pragma once
// SQL text with a JSON list of parameters, answered as JSON: what the page's
// SQL plugin commands (select and execute) need. The text may hold several
// statements; each binds the same list by number ($1 = values[0], …).
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "db/connection.hpp"
#include "lib/result.hpp"

namespace db {

// Every row of every statement, each an object keyed by column name.
lib::Result<nlohmann::ordered_json> select(Connection& connection, std::string_view sql,
                                   const nlohmann::ordered_json& values);

struct ExecuteResult {
  // Rows inserted, changed or deleted by the statements themselves (rows that
  // triggers changed are not counted).
  std::int64_t rows_affected = 0;
  std::int64_t last_insert_id = 0;

  // {"rowsAffected": …, "lastInsertId": …}
  nlohmann::ordered_json to_json() const;
  // [rows affected, last insert id], as the plugin's execute answers.
  nlohmann::ordered_json to_pair() const;
};

// True when the rest of a SQL text holds only white space and semicolons.
bool nothing_left(std::string_view rest);

lib::Result<ExecuteResult> execute(Connection& connection, std::string_view sql,
                                   const nlohmann::ordered_json& values);

}  // namespace db
