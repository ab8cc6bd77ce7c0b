#pragma once
// One prepared statement, owned. Parameters are addressed by number: "$1",
// "?1" (and ":1", "@1") are parameter 1 wherever and however often they
// appear, and a bare "?" is numbered by its position as SQLite numbers it.
// (SQLite itself numbers "$N" parameters by first appearance, so "$2" before
// "$1" would otherwise swap them.)
#include <sqlcipher/sqlite3.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/result.hpp"

namespace db {

class Statement {
 public:
  explicit Statement(sqlite3_stmt* handle);
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // The highest parameter number the statement uses (0 when none).
  int parameter_count() const { return static_cast<int>(slots_.size()); }

  lib::Status bind_null(int number);
  lib::Status bind_int64(int number, std::int64_t value);
  lib::Status bind_double(int number, double value);
  lib::Status bind_text(int number, std::string_view value);
  lib::Status bind_blob(int number, std::span<const std::uint8_t> value);
  // null → NULL; true/false → 1/0; an integer that fits 64 signed bits → that
  // integer; a larger unsigned integer or a number with a fraction or an
  // exponent → a real; a string → text; an array or object → its compact
  // JSON text.
  lib::Status bind_json(int number, const nlohmann::ordered_json& value);
  // The same, as the next positional parameter (1, then 2, …; reset() starts
  // again at 1).
  lib::Status bind_json(const nlohmann::ordered_json& value);
  // Binds values[0] as parameter 1, values[1] as parameter 2, and so on. A
  // parameter without a value stays NULL; values beyond the statement's
  // parameters are ignored. `values` is an array, or null for none.
  lib::Status bind_all(const nlohmann::ordered_json& values);

  // Runs one step: true when a row is ready, false when the statement is done.
  lib::Result<bool> step();
  // Steps until done, ignoring any rows.
  lib::Status run();
  // Makes the statement ready to run again; bindings are kept.
  void reset();
  void clear_bindings();

  int column_count() const;
  std::string column_name(int column) const;
  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL.
  int column_type(int column) const;
  bool column_is_null(int column) const;
  std::int64_t column_int64(int column) const;
  double column_double(int column) const;
  std::string column_text(int column) const;
  std::vector<std::uint8_t> column_blob(int column) const;
  // The column as JSON: integer, number, string, array of byte values, or null.
  nlohmann::ordered_json column_json(int column) const;
  // The current row as an object keyed by column name.
  nlohmann::ordered_json row_json() const;

  bool read_only() const;
  sqlite3_stmt* handle() const { return handle_; }

 private:
  // SQLite's parameter indexes that carry this number (an empty list: the
  // number is not used).
  const std::vector<int>* indexes_of(int number) const;
  template <class BindOne>
  lib::Status bind_each(int number, BindOne bind_one);
  void number_parameters();

  sqlite3_stmt* handle_ = nullptr;
  std::vector<std::vector<int>> slots_;  // slots_[n - 1]: indexes of parameter n
  std::vector<std::string> unnumbered_;  // names such as ":name", not reachable by number
  int next_positional_ = 1;
};

}  // namespace db
