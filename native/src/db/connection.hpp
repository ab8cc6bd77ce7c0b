#pragma once
// One SQLite connection, owned. Every connection made here waits for a busy
// database (instead of failing at once with SQLITE_BUSY) and keeps SQLCipher's
// own log off stderr.
#include <sqlcipher/sqlite3.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/statement.hpp"
#include "db/writer_waits.hpp"
#include "lib/result.hpp"

namespace db {

// How long a connection waits for another connection's lock before giving up.
inline constexpr std::chrono::milliseconds kDefaultBusyTimeout{5000};

// The failure of the last call on `handle`, as SQLite words it, carrying
// SQLite's extended result code.
lib::Failure failure_of(sqlite3* handle);

// What a write answers when the database stayed locked past the busy timeout.
inline constexpr const char* kBusyText =
    "The company file stayed busy with other changes, so nothing was changed; try again in a moment.";

// The failure with SQLite's wording of a busy or locked database replaced by
// kBusyText; any other failure as it is.
lib::Failure without_busy_text(lib::Failure failure);

// The failure in the user's words when SQLite worded it: a broken constraint
// (a foreign key, a unique value, a missing or refused value) or a busy
// database. Texts that callers read (a read-only database, a moved file) and a
// trigger's own sentence stay as they are.
lib::Failure in_plain_words(lib::Failure failure);

class Connection {
 public:
  // Opens `filename` (a path, or a "file:" URI when `flags` has SQLITE_OPEN_URI)
  // through the VFS `vfs` (empty: SQLite's default VFS).
  static lib::Result<Connection> open(const std::string& filename,
                                      int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                      const std::string& vfs = {});

  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // Runs one or more statements that take no parameters.
  lib::Status exec(std::string_view sql);
  // Prepares the first statement of `sql`.
  lib::Result<Statement> prepare(std::string_view sql);
  // The first column of the first row of a statement without parameters, or
  // null when there is no row.
  lib::Result<nlohmann::ordered_json> query_value(std::string_view sql);

  // Waits for another connection's lock up to `timeout`, trying again every
  // few milliseconds.
  lib::Status set_busy_timeout(std::chrono::milliseconds timeout);
  // Where the connection notes each wait of its own for readers to leave the
  // file while it holds the write lock (none: nowhere).
  void report_writer_waits_to(std::shared_ptr<WriterWaits> waits);

  // True while a transaction is open on this connection.
  bool in_transaction() const;
  std::int64_t last_insert_rowid() const;
  // Rows changed directly by the last finished INSERT, UPDATE or DELETE.
  std::int64_t changes() const;
  std::int64_t total_changes() const;

  bool is_open() const { return handle_ != nullptr; }
  sqlite3* handle() const { return handle_; }
  void close();

 private:
  struct BusyWait;
  static int on_busy(void* wait, int tries);

  explicit Connection(sqlite3* handle) : handle_(handle) {}
  sqlite3* handle_ = nullptr;
  // SQLite holds its address as the busy handler's argument: a connection
  // that moves keeps it where it is.
  std::shared_ptr<BusyWait> busy_;
};

// The pragmas of a connection, in order. A value may be a key (SQLCipher's
// "key"): every value is overwritten with zeros before its memory is given
// back.
class Pragmas : public std::vector<std::pair<std::string, std::string>> {
 public:
  using vector::vector;
  Pragmas() = default;
  Pragmas(const Pragmas&) = default;
  Pragmas(Pragmas&&) noexcept = default;
  // By value and swapped: the values replaced leave with `other`, wiped.
  Pragmas& operator=(Pragmas other) noexcept {
    swap(other);
    return *this;
  }
  ~Pragmas();
};

// What a connection to one database file needs: the file, how it is opened,
// and the pragmas run on every new connection in this order (a SQLCipher key
// goes first). Pragma values are SQL text written by the program, such as
// "ON" or "\"x'…'\"", never text from outside.
struct ConnectOptions {
  std::filesystem::path path;
  std::string vfs;  // empty: SQLite's default VFS
  bool create_if_missing = false;
  bool read_only = false;
  std::chrono::milliseconds busy_timeout = kDefaultBusyTimeout;
  Pragmas pragmas;

  // Sets a pragma, keeping its place when it is already set.
  ConnectOptions& pragma(std::string name, std::string value);
  // The value of a pragma, or empty when it is not set.
  std::string pragma_value(std::string_view name) const;
};

// Opens a connection with the options: through a "file:" URI (so that ATTACH
// accepts URIs on it too), then runs the pragmas.
lib::Result<Connection> connect(const ConnectOptions& options);

// "file:" + the path with every byte other than A-Z a-z 0-9 - . / _ ~ written
// as %XX (upper-case hex). The result contains no quote, so it can sit inside
// a single-quoted SQL literal.
std::string file_uri(const std::filesystem::path& path);

// Sets the heap that all SQLite connections of the process use together.
// Once the total nears `bytes`, page caches take back their least recently
// used pages instead of growing; SQLite goes over it rather than fail.
void set_shared_heap_limit(std::int64_t bytes);

// True when the linked SQLCipher is a 4.x release; company files must not be
// opened otherwise (an older codec, or plain SQLite, would not encrypt them).
bool cipher_version_ok();

}  // namespace db
