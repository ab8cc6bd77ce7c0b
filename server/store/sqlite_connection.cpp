// The SQLite implementation of the store interface.
#include <sqlite3.h>

#include <unordered_map>

#include "store/connection.hpp"

namespace store {

namespace {

// How long a connection waits for another one's write lock: every write is a
// few rows, so a wait this long means something is stuck.
constexpr int kBusyTimeoutMs = 10'000;

// Keeps one SQLite handle and a cache of prepared statements keyed by their SQL text. query() and
// execute() both fetch a bound statement from prepared(), step it to its end and pass the last
// status to finish(), which resets it for the next use or throws.
class SqliteConnection final : public Connection {
 public:
  explicit SqliteConnection(const std::filesystem::path& path) {
    // NOMUTEX turns off SQLite's own locking of the handle, so two threads must not use this
    // object at once.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &handle_, flags, nullptr) != SQLITE_OK) {
      // A failed open usually still yields a handle, which holds the message and has to be closed
      // here, since a constructor that throws never reaches the destructor.
      std::string message = handle_ ? sqlite3_errmsg(handle_) : "out of memory";
      sqlite3_close(handle_);
      handle_ = nullptr;
      throw StoreError("couldn't open " + path.string() + ": " + message);
    }
    sqlite3_busy_timeout(handle_, kBusyTimeoutMs);
    // WAL lets readers go on while one connection writes; NORMAL syncing is
    // safe with WAL (a power cut may lose the last commits, never corrupt).
    run_script("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON;");
  }

  ~SqliteConnection() override {
    // Statements go first: sqlite3_close refuses to close a handle that still has some.
    for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
    sqlite3_close(handle_);
  }

  Dialect dialect() const override { return Dialect::sqlite; }

  std::vector<Row> query(const std::string& sql, const Params& params) override {
    sqlite3_stmt* statement = prepared(sql, params);
    std::vector<Row> rows;
    const int columns = sqlite3_column_count(statement);
    int status;
    while ((status = sqlite3_step(statement)) == SQLITE_ROW) {
      std::vector<std::optional<std::string>> cells;
      cells.reserve(columns);
      for (int i = 0; i < columns; ++i) {
        if (sqlite3_column_type(statement, i) == SQLITE_NULL) {
          cells.emplace_back();
        } else {
          // The text is asked for before its length, because the call may convert the value (an
          // integer 42 becomes "42") and the length is that of the converted form. It is copied at
          // once, as the next step invalidates the pointer.
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
          cells.emplace_back(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, i))));
        }
      }
      rows.emplace_back(std::move(cells));
    }
    finish(statement, status);
    return rows;
  }

  std::int64_t execute(const std::string& sql, const Params& params) override {
    sqlite3_stmt* statement = prepared(sql, params);
    int status;
    while ((status = sqlite3_step(statement)) == SQLITE_ROW) {
    }
    finish(statement, status);
    // Counts the rows of the latest INSERT, UPDATE or DELETE itself, without those a foreign key's
    // cascade removed. Other statements leave the earlier count standing.
    return sqlite3_changes64(handle_);
  }

  void run_script(const std::string& sql) override {
    char* message = nullptr;
    if (sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      std::string text = message ? message : sqlite3_errmsg(handle_);
      sqlite3_free(message);
      throw StoreError("SQLite: " + text);
    }
  }

  void begin() override { run_script("BEGIN IMMEDIATE"); }
  void commit() override { run_script("COMMIT"); }
  void rollback() override {
    // Some failures, such as a full disk, make SQLite roll back by itself; a second ROLLBACK would
    // then be an error.
    if (!sqlite3_get_autocommit(handle_)) run_script("ROLLBACK");
  }

 private:
  // The statement for `sql`, prepared once per connection, with `params`
  // bound by their numbers ($1 is the first).
  sqlite3_stmt* prepared(const std::string& sql, const Params& params) {
    // A reference into the map, so a newly prepared statement lands directly in the cache.
    sqlite3_stmt*& statement = statements_[sql];
    if (!statement && sqlite3_prepare_v2(handle_, sql.c_str(), static_cast<int>(sql.size()), &statement,
                                         nullptr) != SQLITE_OK) {
      statements_.erase(sql);
      throw StoreError(std::string("SQLite: ") + sqlite3_errmsg(handle_));
    }
    // A statement has to be reset before it takes new values, and a reset alone keeps the old ones
    // bound.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    for (std::size_t i = 0; i < params.size(); ++i) {
      // SQLite treats $1 as a name and numbers parameters by first appearance. In "SET login_hash
      // = $2 WHERE id = $1" the index of $2 is 1, so binding by position would swap the two
      // values.
      const std::string name = "$" + std::to_string(i + 1);
      const int index = sqlite3_bind_parameter_index(statement, name.c_str());
      if (index == 0) continue;
      int status;
      if (const auto* number = std::get_if<std::int64_t>(&params[i]))
        status = sqlite3_bind_int64(statement, index, *number);
      else if (const auto* text = std::get_if<std::string>(&params[i]))
        status = sqlite3_bind_text(statement, index, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
      else
        status = sqlite3_bind_null(statement, index);
      if (status != SQLITE_OK) throw StoreError(std::string("SQLite: ") + sqlite3_errmsg(handle_));
    }
    return statement;
  }

  void finish(sqlite3_stmt* statement, int status) {
    if (status == SQLITE_DONE) {
      sqlite3_reset(statement);
      return;
    }
    // Copied before the reset, since later calls on the handle may replace the message.
    std::string message = sqlite3_errmsg(handle_);
    sqlite3_reset(statement);
    throw StoreError("SQLite: " + message);
  }

  sqlite3* handle_ = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

}  // namespace

std::unique_ptr<Connection> open_sqlite(const std::filesystem::path& path) {
  return std::make_unique<SqliteConnection>(path);
}

}  // namespace store
