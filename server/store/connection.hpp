#pragma once
// The store interface: one connection to the database that holds everything
// the server keeps, with two implementations, SQLite (a file in the data
// folder, the default) and PostgreSQL (through libpq, for several server
// processes sharing one database). The account logic above it is written once,
// in SQL both understand: `$1`-style parameters, ON CONFLICT, RETURNING.
//
// A connection is used by one thread at a time (the pool hands it out). Every
// failure of the database throws StoreError; the request that met it is
// answered with a server error and nothing half done stays behind, because
// each change of several rows runs in a transaction.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace store {

class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Dialect { sqlite, postgres };

// A bound value: SQL NULL, an integer or a text.
using Param = std::variant<std::nullptr_t, std::int64_t, std::string>;
using Params = std::vector<Param>;

// One result row; every cell comes back as text (or none for NULL), the way
// both databases can give it.
class Row {
 public:
  explicit Row(std::vector<std::optional<std::string>> cells) : cells_(std::move(cells)) {}
  bool is_null(std::size_t column) const { return !cells_.at(column); }
  const std::string& text(std::size_t column) const;
  std::int64_t integer(std::size_t column) const;
  std::optional<std::string> maybe_text(std::size_t column) const { return cells_.at(column); }
  std::optional<std::int64_t> maybe_integer(std::size_t column) const;

 private:
  std::vector<std::optional<std::string>> cells_;
};

class Connection {
 public:
  virtual ~Connection() = default;
  virtual Dialect dialect() const = 0;
  // Runs one statement and answers its rows (a RETURNING clause's too).
  virtual std::vector<Row> query(const std::string& sql, const Params& params = {}) = 0;
  // Runs one statement and answers how many rows it changed.
  virtual std::int64_t execute(const std::string& sql, const Params& params = {}) = 0;
  // Runs several statements without parameters (the migrations).
  virtual void run_script(const std::string& sql) = 0;
  // Starts a transaction that writes: SQLite takes the write lock at once, so
  // two writers never deadlock on upgrading a read lock.
  virtual void begin() = 0;
  virtual void commit() = 0;
  virtual void rollback() = 0;
};

// Opens (creating when missing) the SQLite file at `path` in WAL mode.
std::unique_ptr<Connection> open_sqlite(const std::filesystem::path& path);
// Connects to PostgreSQL at `url` ("postgresql://…", libpq's own form).
std::unique_ptr<Connection> open_postgres(const std::string& url);

// Runs `work` inside a transaction: committed when it returns, rolled back
// when it throws.
template <class Work>
auto in_transaction(Connection& connection, Work&& work) -> decltype(work()) {
  connection.begin();
  try {
    if constexpr (std::is_void_v<decltype(work())>) {
      work();
      connection.commit();
    } else {
      auto result = work();
      connection.commit();
      return result;
    }
  } catch (...) {
    try {
      connection.rollback();
    } catch (...) {
      // The first failure is the one worth reporting.
    }
    throw;
  }
}

}  // namespace store
