/*
 * Runs a SQL text that may hold several statements and gathers the outcome of all of them into one
 * answer. select() and execute() hand for_each_statement() a callback; it cuts one statement at a
 * time off the front of the text, binds the values and lets the callback step it. The first
 * failure ends the walk and becomes the answer. Statements that ran before it are not undone here,
 * so a caller that needs all or nothing holds a transaction around the call.
 */
#include "db/sql.hpp"

#include <cctype>

namespace db {

namespace {

// Prepares, binds and runs each statement of `sql` in turn, calling
// on_statement(statement) with the bound statement; on_statement steps it.
template <class OnStatement>
lib::Status for_each_statement(Connection& connection, std::string_view sql,
                               const nlohmann::ordered_json& values, OnStatement on_statement) {
  while (!nothing_left(sql)) {
    sqlite3_stmt* handle = nullptr;
    const char* tail = nullptr;
    // Compiled only once the statements before it have run, so an INSERT can use a table created
    // earlier in the same text.
    if (sqlite3_prepare_v2(connection.handle(), sql.data(), static_cast<int>(sql.size()),
                           &handle, &tail) != SQLITE_OK)
      return failure_of(connection.handle());
    sql.remove_prefix(static_cast<std::size_t>(tail - sql.data()));
    if (!handle) continue;  // a comment or a lone semicolon
    Statement statement(handle);
    if (auto status = statement.bind_all(values); !status) return status;
    if (auto status = on_statement(statement); !status) return status;
  }
  return {};
}

}  // namespace

// A comment counts as something left: " ;" gives true, but "-- x" gives false and goes to SQLite,
// which answers no handle for it.
bool nothing_left(std::string_view rest) {
  for (char c : rest)
    if (!std::isspace(static_cast<unsigned char>(c)) && c != ';') return false;
  return true;
}

lib::Result<nlohmann::ordered_json> select(Connection& connection, std::string_view sql,
                                   const nlohmann::ordered_json& values) {
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  auto status = for_each_statement(connection, sql, values, [&](Statement& statement) {
    for (;;) {
      auto row = statement.step();
      if (!row) return lib::Status(row.failure());
      if (!*row) return lib::Status();
      rows.push_back(statement.row_json());
    }
  });
  if (!status) return status.failure();
  return rows;
}

lib::Result<ExecuteResult> execute(Connection& connection, std::string_view sql,
                                   const nlohmann::ordered_json& values) {
  ExecuteResult result;
  auto status = for_each_statement(connection, sql, values, [&](Statement& statement) {
    // An INSERT of 3 rows followed by a SELECT adds 3 and then nothing, not 6.
    const std::int64_t total_before = connection.total_changes();
    if (auto run = statement.run(); !run) return run;
    // sqlite3_changes() keeps the count of the last INSERT, UPDATE or DELETE,
    // so it only counts when this statement changed something.
    if (connection.total_changes() != total_before) result.rows_affected += connection.changes();
    return lib::Status();
  });
  if (!status) return status.failure();
  // Kept per connection: when this text inserted nothing, it is still the id of an earlier insert.
  result.last_insert_id = connection.last_insert_rowid();
  return result;
}

nlohmann::ordered_json ExecuteResult::to_json() const {
  return {{"rowsAffected", rows_affected}, {"lastInsertId", last_insert_id}};
}

nlohmann::ordered_json ExecuteResult::to_pair() const {
  return nlohmann::ordered_json::array({rows_affected, last_insert_id});
}

}  // namespace db
