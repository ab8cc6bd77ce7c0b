/*
 * Owns a SQLite statement and translates between parameter numbers and SQLite's own indexes, and
 * between column values and C++ or JSON ones. The constructor builds the number table once, and
 * binding by number looks its indexes up there. Bind before the first step() or after reset(),
 * because SQLite refuses to bind on a statement that has been stepped and not reset. The column
 * readers look at the current row, so they are meaningful only after step() answered true and
 * until the next step or reset.
 */
#include "db/statement.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "db/connection.hpp"

namespace db {

namespace {

// The number in a parameter name such as "$12" or "?3", or 0 when the name
// carries none.
int number_in_name(std::string_view name) {
  // At most nine digits follow the sign, so the largest result is 999999999 and the int can't
  // overflow.
  if (name.size() < 2 || name.size() > 10) return 0;
  if (name[0] != '$' && name[0] != '?' && name[0] != ':' && name[0] != '@') return 0;
  int number = 0;
  for (char c : name.substr(1)) {
    // "$12" goes 1, then 1 * 10 + 2 = 12. One character that is no digit, as in ":name" or "$1a",
    // makes the whole name unnumbered, and so does "$0", whose result is 0.
    if (c < '0' || c > '9') return 0;
    number = number * 10 + (c - '0');
  }
  return number;
}

// Finds the connection through the statement, which is why Statement stores no pointer to it.
lib::Status status_of(sqlite3_stmt* handle, int rc) {
  if (rc == SQLITE_OK) return {};
  return failure_of(sqlite3_db_handle(handle));
}

}  // namespace

Statement::Statement(sqlite3_stmt* handle) : handle_(handle) { number_parameters(); }

// The source is left with a null handle, which sqlite3_finalize() ignores, so the statement is
// finalized once.
Statement::Statement(Statement&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      slots_(std::move(other.slots_)),
      unnumbered_(std::move(other.unnumbered_)),
      next_positional_(other.next_positional_) {}

// The old statement is finalized before the new one is taken; without the self check, assigning an
// object to itself would finalize the handle it keeps.
Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
    slots_ = std::move(other.slots_);
    unnumbered_ = std::move(other.unnumbered_);
    next_positional_ = other.next_positional_;
  }
  return *this;
}

Statement::~Statement() { sqlite3_finalize(handle_); }

// For "a = $2 AND b = $1" SQLite gives $2 index 1 and $1 index 2, so slots_ becomes {{2}, {1}} and
// binding number 1 reaches index 2. "$1" and ":1" in one text are two indexes to SQLite, and both
// land in slots_[0].
void Statement::number_parameters() {
  const int count = sqlite3_bind_parameter_count(handle_);
  for (int index = 1; index <= count; ++index) {
    const char* name = sqlite3_bind_parameter_name(handle_, index);
    // A nameless "?" is numbered by SQLite's own index.
    const int number = name ? number_in_name(name) : index;
    if (number == 0) {
      unnumbered_.emplace_back(name);
      continue;
    }
    // Numbers that are skipped keep an empty list: "$3" alone gives three slots, the first two
    // empty, and a parameter_count() of 3.
    if (slots_.size() < static_cast<std::size_t>(number)) slots_.resize(number);
    slots_[number - 1].push_back(index);
  }
}

const std::vector<int>* Statement::indexes_of(int number) const {
  if (number < 1 || number > parameter_count() || slots_[number - 1].empty()) return nullptr;
  return &slots_[number - 1];
}

// Gives the value to each index the number stands for and stops at the first that SQLite refuses.
// A number the SQL doesn't use is a failure here, which is why bind_all() checks for gaps first.
template <class BindOne>
lib::Status Statement::bind_each(int number, BindOne bind_one) {
  const std::vector<int>* indexes = indexes_of(number);
  if (!indexes) return lib::fail("This SQL has no parameter $" + std::to_string(number) + ".");
  for (int index : *indexes) {
    if (auto status = status_of(handle_, bind_one(index)); !status) return status;
  }
  return {};
}

lib::Status Statement::bind_null(int number) {
  return bind_each(number, [&](int index) { return sqlite3_bind_null(handle_, index); });
}

lib::Status Statement::bind_int64(int number, std::int64_t value) {
  return bind_each(number, [&](int index) { return sqlite3_bind_int64(handle_, index, value); });
}

lib::Status Statement::bind_double(int number, double value) {
  return bind_each(number, [&](int index) { return sqlite3_bind_double(handle_, index, value); });
}

lib::Status Statement::bind_text(int number, std::string_view value) {
  return bind_each(number, [&](int index) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the caller's text may go
    // away before the statement runs.
    return sqlite3_bind_text64(handle_, index, value.data(), value.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
  });
}

lib::Status Statement::bind_blob(int number, std::span<const std::uint8_t> value) {
  return bind_each(number, [&](int index) {
    // A null pointer would bind NULL instead of an empty blob.
    static const std::uint8_t empty = 0;
    const void* data = value.empty() ? &empty : value.data();
    return sqlite3_bind_blob64(handle_, index, data, value.size(), SQLITE_TRANSIENT);
  });
}

lib::Status Statement::bind_json(int number, const nlohmann::ordered_json& value) {
  using Type = nlohmann::ordered_json::value_t;
  switch (value.type()) {
    case Type::null:
    case Type::discarded:
      return bind_null(number);
    case Type::boolean:
      return bind_int64(number, value.get<bool>() ? 1 : 0);
    case Type::number_integer:
      return bind_int64(number, value.get<std::int64_t>());
    // The JSON parser stores plain non-negative integers as unsigned, so an ordinary 5 comes this
    // way too. 9223372036854775807 still binds as an integer; one more becomes a real, which may
    // lose its last digits.
    case Type::number_unsigned: {
      const auto unsigned_value = value.get<std::uint64_t>();
      if (unsigned_value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return bind_int64(number, static_cast<std::int64_t>(unsigned_value));
      return bind_double(number, static_cast<double>(unsigned_value));
    }
    case Type::number_float:
      return bind_double(number, value.get<double>());
    case Type::string:
      return bind_text(number, value.get_ref<const std::string&>());
    case Type::binary: {
      const auto& bytes = value.get_binary();
      return bind_blob(number, std::span<const std::uint8_t>(bytes.data(), bytes.size()));
    }
    case Type::array:
    case Type::object:
      return bind_text(number, value.dump());
  }
  return bind_null(number);
}

// The position moves on even when the bind fails, so the next call addresses the following
// parameter.
lib::Status Statement::bind_json(const nlohmann::ordered_json& value) {
  return bind_json(next_positional_++, value);
}

// A parameter such as ":name" fails the call even when there are no values, rather than silently
// running as NULL.
lib::Status Statement::bind_all(const nlohmann::ordered_json& values) {
  if (!unnumbered_.empty())
    return lib::fail("The SQL parameter " + unnumbered_.front() +
                     " has no number; write parameters as $1, $2 and so on.");
  if (values.is_null()) return {};
  if (!values.is_array()) return lib::fail("The SQL parameters must be a list.");
  const int count = std::min<int>(parameter_count(), static_cast<int>(values.size()));
  for (int number = 1; number <= count; ++number) {
    // SQL that uses only $1 and $3 skips values[1] here; bind_json() would fail on number 2.
    if (!indexes_of(number)) continue;
    if (auto status = bind_json(number, values[number - 1]); !status) return status;
  }
  return {};
}

lib::Result<bool> Statement::step() {
  const int rc = sqlite3_step(handle_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Read before the reset, since a later call on the connection can replace its error.
  lib::Failure failure = failure_of(sqlite3_db_handle(handle_));
  // Leaves the statement ready for another run and releases any read lock.
  sqlite3_reset(handle_);
  return failure;
}

lib::Status Statement::run() {
  for (;;) {
    auto row = step();
    if (!row) return row.failure();
    if (!*row) return {};
  }
}

// The code sqlite3_reset() returns is dropped: it repeats the failure of the last step, which
// step() has already answered.
void Statement::reset() {
  sqlite3_reset(handle_);
  next_positional_ = 1;
}

void Statement::clear_bindings() { sqlite3_clear_bindings(handle_); }

int Statement::column_count() const { return sqlite3_column_count(handle_); }

// SQLite answers null when it runs out of memory or the column is out of range; both give an empty
// name.
std::string Statement::column_name(int column) const {
  const char* name = sqlite3_column_name(handle_, column);
  return name ? name : "";
}

int Statement::column_type(int column) const { return sqlite3_column_type(handle_, column); }

bool Statement::column_is_null(int column) const { return column_type(column) == SQLITE_NULL; }

std::int64_t Statement::column_int64(int column) const {
  return sqlite3_column_int64(handle_, column);
}

double Statement::column_double(int column) const { return sqlite3_column_double(handle_, column); }

// The text is fetched before its length, because fetching may convert the value and change its
// byte count. The explicit length keeps embedded NUL characters. NULL and an empty text both come
// back empty; column_is_null() tells them apart.
std::string Statement::column_text(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(handle_, column));
  if (!text) return {};
  return std::string(text, sqlite3_column_bytes(handle_, column));
}

std::vector<std::uint8_t> Statement::column_blob(int column) const {
  const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(handle_, column));
  if (!data) return {};
  return std::vector<std::uint8_t>(data, data + sqlite3_column_bytes(handle_, column));
}

// The type is asked first, while the value is unconverted, and picks the matching reader. A blob
// of bytes 01 FF becomes [1, 255].
nlohmann::ordered_json Statement::column_json(int column) const {
  switch (column_type(column)) {
    case SQLITE_INTEGER:
      return column_int64(column);
    case SQLITE_FLOAT:
      return column_double(column);
    case SQLITE_TEXT:
      return column_text(column);
    case SQLITE_BLOB: {
      nlohmann::ordered_json bytes = nlohmann::ordered_json::array();
      for (std::uint8_t byte : column_blob(column)) bytes.push_back(byte);
      return bytes;
    }
    default:
      return nullptr;
  }
}

// Columns that share a name share one key and the last wins: SELECT 1 AS id, 2 AS id gives {"id":
// 2}.
nlohmann::ordered_json Statement::row_json() const {
  nlohmann::ordered_json row = nlohmann::ordered_json::object();
  const int count = column_count();
  for (int column = 0; column < count; ++column) row[column_name(column)] = column_json(column);
  return row;
}

// SQLite also counts COMMIT and ROLLBACK as read-only, so true doesn't mean the statement has no
// effect.
bool Statement::read_only() const { return sqlite3_stmt_readonly(handle_) != 0; }

}  // namespace db
