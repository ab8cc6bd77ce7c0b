#include "db/connection.hpp"

#include <string.h>

#include <algorithm>
#include <thread>
#include <utility>

namespace db {

lib::Failure failure_of(sqlite3* handle) {
  std::string message = handle ? sqlite3_errmsg(handle) : "out of memory";
  // SQLite words a database file that was moved or replaced underneath an open
  // connection like any read-only database; the code tells the opener to wait
  // for the file and try again.
  if (handle && sqlite3_extended_errcode(handle) == SQLITE_READONLY_DBMOVED)
    message += " (code: " + std::to_string(SQLITE_READONLY_DBMOVED) + ")";
  lib::Failure failure = lib::fail(std::move(message));
  failure.database_code = handle ? sqlite3_extended_errcode(handle) : SQLITE_NOMEM;
  return failure;
}

lib::Failure without_busy_text(lib::Failure failure) {
  // The low byte of an extended code is its primary code: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
  // 0xFF is 5, SQLITE_BUSY.
  const int primary = failure.database_code & 0xFF;
  if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) return lib::fail(kBusyText);
  return failure;
}

lib::Failure in_plain_words(lib::Failure failure) {
  switch (failure.database_code) {
    case SQLITE_CONSTRAINT_FOREIGNKEY:
      return lib::fail("That names an account, contact or other record that doesn't exist.");
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
      return lib::fail("That would repeat something the books hold only once.");
    case SQLITE_CONSTRAINT_NOTNULL: return lib::fail("Something that's needed for that is missing.");
    case SQLITE_CONSTRAINT_CHECK: return lib::fail("That holds a value the books don't accept.");
    // A trigger's RAISE carries the schema's own sentence: it stays.
    case SQLITE_CONSTRAINT_TRIGGER: return failure;
    default: break;
  }
  // Catches the constraint kinds without a sentence above. It must come after the switch, since
  // the named kinds share the same low byte, 19.
  if ((failure.database_code & 0xFF) == SQLITE_CONSTRAINT)
    return lib::fail("That change breaks a rule of the books, so it wasn't made.");
  return without_busy_text(std::move(failure));
}

lib::Result<Connection> Connection::open(const std::string& filename, int flags,
                                         const std::string& vfs) {
  sqlite3* handle = nullptr;
  const int rc =
      sqlite3_open_v2(filename.c_str(), &handle, flags, vfs.empty() ? nullptr : vfs.c_str());
  // SQLite usually gives a handle even when opening fails. Wrapping it before the check lets the
  // destructor close it, after failure_of has read its message.
  Connection connection(handle);
  if (rc != SQLITE_OK) return failure_of(handle);
  sqlite3_extended_result_codes(handle, 1);
  if (auto status = connection.set_busy_timeout(kDefaultBusyTimeout); !status)
    return status.failure();
  // Without this SQLCipher writes a few lines to stderr whenever a key is
  // wrong, even with its log level at NONE.
  if (auto status = connection.exec("PRAGMA cipher_log_source = NONE"); !status)
    return status.failure();
  return connection;
}

// The source is left with a null handle, so its destructor closes nothing.
Connection::Connection(Connection&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), busy_(std::move(other.busy_)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    // The old handle goes first, because SQLite still holds a raw pointer to the BusyWait that the
    // assignment to busy_ may free.
    close();
    handle_ = std::exchange(other.handle_, nullptr);
    busy_ = std::move(other.busy_);
  }
  return *this;
}

Connection::~Connection() { close(); }

void Connection::close() {
  // sqlite3_close_v2 finishes closing once the last statement is finalised.
  if (handle_) sqlite3_close_v2(std::exchange(handle_, nullptr));
}

lib::Status Connection::exec(std::string_view sql) {
  // sqlite3_exec reads up to a terminating zero, which a string_view doesn't promise, hence the
  // copy.
  const std::string text(sql);
  if (sqlite3_exec(handle_, text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
    return failure_of(handle_);
  return {};
}

lib::Result<Statement> Connection::prepare(std::string_view sql) {
  sqlite3_stmt* handle = nullptr;
  if (sqlite3_prepare_v2(handle_, sql.data(), static_cast<int>(sql.size()), &handle, nullptr) !=
      SQLITE_OK)
    return failure_of(handle_);
  // Empty or comment-only SQL prepares with SQLITE_OK and a null handle, so it needs its own
  // check.
  if (!handle) return lib::fail("The SQL holds no statement.");
  return Statement(handle);
}

lib::Result<nlohmann::ordered_json> Connection::query_value(std::string_view sql) {
  auto statement = prepare(sql);
  if (!statement) return statement.failure();
  auto row = statement->step();
  if (!row) return row.failure();
  // A missing row and a stored NULL both come back as JSON null; callers can't tell them apart.
  if (!*row) return nlohmann::ordered_json(nullptr);
  return statement->column_json(0);
}

struct Connection::BusyWait {
  using Clock = std::chrono::steady_clock;
  sqlite3* handle = nullptr;
  std::chrono::milliseconds timeout{0};
  Clock::time_point since;  // when the present wait began
  std::shared_ptr<WriterWaits> writers;
};

// SQLite's own busy handler, but timed by the clock, and noting the waits of
// a writer: SQLite calls it again and again (tries counting from 0) while a
// lock it needs is held elsewhere.
int Connection::on_busy(void* data, int tries) {
  auto& wait = *static_cast<BusyWait*>(data);
  const auto now = BusyWait::Clock::now();
  if (tries == 0) wait.since = now;
  const auto waited = now - wait.since;
  // Returning 0 makes SQLite stop trying and fail the call with SQLITE_BUSY. A timeout of zero
  // ends here on the first try.
  if (waited >= wait.timeout) return 0;
  // Holding the write lock, the connection waits for the file's readers to
  // leave so that it can commit (or spill its cache).
  if (wait.writers && sqlite3_txn_state(wait.handle, "main") == SQLITE_TXN_WRITE) wait.writers->note_wait(now);
  using std::chrono::milliseconds;
  static constexpr milliseconds kPauses[] = {milliseconds(1), milliseconds(2), milliseconds(5), milliseconds(10)};
  // Tries 0, 1 and 2 pause 1, 2 and 5 ms; try 3 and later stay on the last entry, 10 ms.
  const milliseconds pause = kPauses[std::min(tries, 3)];
  // The pause never runs past the deadline: with a timeout of 200 ms and 195 ms waited, it sleeps
  // 5 ms, not 10.
  std::this_thread::sleep_for(std::min<BusyWait::Clock::duration>(pause, wait.timeout - waited));
  return 1;
}

lib::Status Connection::set_busy_timeout(std::chrono::milliseconds timeout) {
  // An existing BusyWait is reused, so a later change of timeout keeps the writers set by
  // report_writer_waits_to.
  if (!busy_) busy_ = std::make_shared<BusyWait>();
  busy_->handle = handle_;
  busy_->timeout = timeout;
  if (sqlite3_busy_handler(handle_, &Connection::on_busy, busy_.get()) != SQLITE_OK) return failure_of(handle_);
  return {};
}

void Connection::report_writer_waits_to(std::shared_ptr<WriterWaits> waits) {
  if (busy_) busy_->writers = std::move(waits);
}

// SQLite turns autocommit off at BEGIN and on again when the transaction ends.
bool Connection::in_transaction() const { return sqlite3_get_autocommit(handle_) == 0; }

std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(handle_); }

std::int64_t Connection::changes() const { return sqlite3_changes64(handle_); }

std::int64_t Connection::total_changes() const { return sqlite3_total_changes64(handle_); }

namespace {

// Unlike a plain memset, explicit_bzero isn't optimised away when the string is about to be freed.
void wipe_text(std::string& text) { explicit_bzero(text.data(), text.size()); }

}  // namespace

// This body runs before the vector base frees its strings, so the values are still there to
// overwrite.
Pragmas::~Pragmas() {
  for (auto& [name, value] : *this) wipe_text(value);
}

ConnectOptions& ConnectOptions::pragma(std::string name, std::string value) {
  for (auto& [existing, existing_value] : pragmas) {
    if (existing == name) {
      // Wiped before the assignment, which may free the old buffer or hand it to the other string.
      wipe_text(existing_value);
      existing_value = std::move(value);
      return *this;
    }
  }
  pragmas.emplace_back(std::move(name), std::move(value));
  return *this;
}

std::string ConnectOptions::pragma_value(std::string_view name) const {
  for (const auto& [existing, value] : pragmas)
    if (existing == name) return value;
  return {};
}

lib::Result<Connection> connect(const ConnectOptions& options) {
  // Without this flag SQLite would take the percent-encoded "file:" text as a literal file name.
  int flags = SQLITE_OPEN_URI;
  if (options.read_only) {
    flags |= SQLITE_OPEN_READONLY;
  } else {
    flags |= SQLITE_OPEN_READWRITE;
    if (options.create_if_missing) flags |= SQLITE_OPEN_CREATE;
  }
  auto connection = Connection::open(file_uri(options.path), flags, options.vfs);
  if (!connection) return connection;
  if (auto status = connection->set_busy_timeout(options.busy_timeout); !status)
    return status.failure();
  for (const auto& [name, value] : options.pragmas) {
    // Some pragmas answer with a row (journal_mode does), so step them through.
    std::string text = "PRAGMA " + name + " = " + value;
    auto statement = connection->prepare(text);
    // The text may hold the key, so it is zeroed before the check below can return.
    wipe_text(text);
    if (!statement) return statement.failure();
    if (auto status = statement->run(); !status) return status.failure();
  }
  return connection;
}

std::string file_uri(const std::filesystem::path& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  // Bytes are read as unsigned so that byte >> 4 stays within 0 to 15 for non-ASCII too: a space
  // (0x20) becomes %20, and "é" in UTF-8 becomes %C3%A9.
  for (unsigned char byte : path.native()) {
    const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                       (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                       byte == '/' || byte == '_' || byte == '~';
    if (plain) {
      uri += static_cast<char>(byte);
    } else {
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 0x0F];
    }
  }
  return uri;
}

void set_shared_heap_limit(std::int64_t bytes) { sqlite3_soft_heap_limit64(bytes); }

bool cipher_version_ok() {
  auto connection = Connection::open(":memory:");
  if (!connection) return false;
  auto version = connection->query_value("PRAGMA cipher_version");
  return version && version->is_string() && version->get<std::string>().starts_with("4.");
}

}  // namespace db
