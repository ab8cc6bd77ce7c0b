#include "db/fence.hpp"

#include <array>
#include <cctype>
#include <charconv>
#include <unordered_set>
#include <string_view>

#include "db/sql.hpp"
#include "lib/json_text.hpp"

namespace db {

namespace {

using json = nlohmann::ordered_json;

// Pragmas that only report. They may take an argument (a table's name).
constexpr std::array<std::string_view, 20> kReportingPragmas = {
    "table_info",   "table_xinfo",       "table_list",    "index_list",     "index_info",
    "index_xinfo",  "foreign_key_list",  "foreign_key_check", "integrity_check", "quick_check",
    "database_list", "collation_list",   "function_list", "module_list",    "pragma_list",
    "compile_options", "data_version",   "freelist_count", "page_count",    "cipher_version",
};

// Pragmas that hold a setting: reading one is fine, setting it is not (the
// connection goes back to the pool and the back end's next write would run
// under the page's setting).
constexpr std::array<std::string_view, 17> kSettingPragmas = {
    "foreign_keys", "journal_mode",  "synchronous",      "user_version", "schema_version",   "application_id",
    "page_size",    "encoding",      "query_only",       "busy_timeout", "cache_size",       "auto_vacuum",
    "recursive_triggers", "defer_foreign_keys", "case_sensitive_like", "secure_delete", "writable_schema",
};

// Functions that reach outside the company file.
constexpr std::array<std::string_view, 3> kRefusedFunctions = {"load_extension", "sqlcipher_export", "fts3_tokenizer"};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& names, std::string_view name) {
  for (auto listed_name : names)
    if (name.size() == listed_name.size() &&
        std::equal(name.begin(), name.end(), listed_name.begin(),
                   [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }))
      return true;
  return false;
}

// The refusal of a pragma, or none when it may run.
std::optional<std::string> pragma_refusal(std::string_view name, const char* value) {
  if (listed(kReportingPragmas, name)) return std::nullopt;
  if (listed(kSettingPragmas, name)) {
    if (!value) return std::nullopt;
    return "The setting " + std::string(name) + " can't be changed from here.";
  }
  return "The pragma " + std::string(name) + " isn't available here.";
}

// True when `rest` holds another statement (comments and semicolons alone
// don't count; text that doesn't even prepare does).
bool holds_another_statement(Connection& connection, std::string_view rest) {
  while (!nothing_left(rest)) {
    sqlite3_stmt* handle = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(connection.handle(), rest.data(), static_cast<int>(rest.size()), &handle, &tail);
    sqlite3_finalize(handle);
    if (rc != SQLITE_OK || handle) return true;
    rest.remove_prefix(static_cast<std::size_t>(tail - rest.data()));
  }
  return false;
}

// The rows' JSON text as it is written: appending to a string is inlined and
// grows the buffer by doubling, where inserting many short pieces into a
// vector of bytes cost a call and a bounds check each (a busy item's year,
// 20,000 rows of nine columns, spent more time there than in SQLite).
class JsonOut {
 public:
  void put(char c) { text_.push_back(c); }
  void put(std::string_view piece) { text_.append(piece); }
  void put_number(std::int64_t number) {
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    text_.append(digits, end);
  }
  std::size_t size() const { return text_.size(); }
  std::vector<std::uint8_t> bytes() const { return {text_.begin(), text_.end()}; }

 private:
  std::string text_;
};

// True when the text goes into JSON as it is: printable ASCII with neither a
// quote nor a backslash, as nearly every name, date and memo is.
bool plain_json_text(std::string_view text) {
  for (unsigned char c : text)
    if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') return false;
  return true;
}

// Writes rows as JSON text straight from the statement's columns, the way
// Statement::row_json() would give them: a 20 MB blob then costs its text
// once instead of a tree of twenty million values and two copies of its text.
class RowWriter {
 public:
  explicit RowWriter(const Statement& statement) : statement_(statement) {
    std::unordered_set<std::string> seen;
    for (int column = 0; column < statement.column_count(); ++column) {
      std::string name = statement.column_name(column);
      // Repeated names keep one key, as in row_json(): leave those rows to it.
      if (!seen.insert(name).second) names_unique_ = false;
      keys_.push_back(lib::json_text(json(std::move(name))) + ":");
    }
  }

  void append_row(JsonOut& out) const {
    if (!names_unique_) return out.put(lib::json_text(statement_.row_json()));
    out.put('{');
    for (int column = 0; column < static_cast<int>(keys_.size()); ++column) {
      if (column > 0) out.put(',');
      out.put(keys_[column]);
      append_value(out, column);
    }
    out.put('}');
  }

 private:
  void append_value(JsonOut& out, int column) const {
    sqlite3_stmt* handle = statement_.handle();
    switch (sqlite3_column_type(handle, column)) {
      case SQLITE_INTEGER: return out.put_number(sqlite3_column_int64(handle, column));
      case SQLITE_BLOB: {
        const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(handle, column));
        const int size = sqlite3_column_bytes(handle, column);
        out.put('[');
        for (int i = 0; i < size; ++i) {
          if (i > 0) out.put(',');
          out.put_number(bytes[i]);
        }
        out.put(']');
        return;
      }
      case SQLITE_NULL: return out.put("null");
      case SQLITE_TEXT: {
        const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(handle, column));
        const std::string_view text(chars ? chars : "", static_cast<std::size_t>(sqlite3_column_bytes(handle, column)));
        if (!plain_json_text(text)) break;
        out.put('"');
        out.put(text);
        return out.put('"');
      }
      default: break;
    }
    // Reals, and text that needs escapes: the JSON library writes them, so
    // their form (escapes, digits, bytes that aren't UTF-8) stays the one
    // row_json() gives.
    out.put(lib::json_text(statement_.column_json(column)));
  }

  const Statement& statement_;
  std::vector<std::string> keys_;
  bool names_unique_ = true;
};

}  // namespace

// How many virtual-machine steps pass between two looks at the clock: often
// enough to stop within a few milliseconds, rarely enough to cost nothing.
constexpr int kStepsBetweenClockLooks = 1000;

SqlFence::SqlFence(Connection& connection, Clock::time_point stop_at, const WriterWaits* writers)
    : connection_(connection), stop_at_(stop_at), writers_(writers) {
  sqlite3_set_authorizer(connection_.handle(), &SqlFence::authorize, this);
  if (stop_at_ != Clock::time_point::max() || writers_)
    sqlite3_progress_handler(connection_.handle(), kStepsBetweenClockLooks, &SqlFence::check_deadline, this);
}

SqlFence::~SqlFence() {
  sqlite3_progress_handler(connection_.handle(), 0, nullptr, nullptr);
  sqlite3_set_authorizer(connection_.handle(), nullptr, nullptr);
}

lib::Failure SqlFence::explain(lib::Failure failure) const {
  if (stopped_) return lib::fail(kTooLongText);
  if (made_way_) return lib::fail(kMadeWayText);
  if (refusal_) return lib::fail(*refusal_);
  return failure;
}

// Answering 1 stops the statement (SQLite fails it with SQLITE_INTERRUPT).
int SqlFence::check_deadline(void* data) {
  auto& fence = *static_cast<SqlFence*>(data);
  const auto now = Clock::now();
  if (now >= fence.stop_at_) {
    fence.stopped_ = true;
    return 1;
  }
  if (fence.writers_ && fence.reading_since_ == Clock::time_point::max() &&
      sqlite3_txn_state(fence.connection_.handle(), "main") == SQLITE_TXN_READ)
    fence.reading_since_ = now;
  if (fence.keeps_a_writer_waiting(now)) {
    fence.made_way_ = true;
    return 1;
  }
  return 0;
}

// A statement of the page's that only reads the file (a writer of its own
// holds the write lock, and the writers wait for it in turn, not for the
// file) and has read it long enough while a writer waits.
bool SqlFence::keeps_a_writer_waiting(Clock::time_point now) const {
  return writers_ && reading_since_ != Clock::time_point::max() && now - reading_since_ >= kReadMakesWayAfter &&
         writers_->writer_waiting(now) && sqlite3_txn_state(connection_.handle(), "main") == SQLITE_TXN_READ;
}

int SqlFence::authorize(void* data, int action, const char* first, const char* second, const char*, const char*) {
  auto& fence = *static_cast<SqlFence*>(data);
  std::optional<std::string> refusal;
  switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
      // VACUUM and VACUUM INTO attach their target, so this refuses them too.
      refusal = "That statement reaches another database file: only the open company file can be used here.";
      break;
    case SQLITE_PRAGMA: refusal = pragma_refusal(first ? first : "", second); break;
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VIEW:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_DROP_TEMP_VIEW:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_VIEW:
    case SQLITE_ALTER_TABLE:
    case SQLITE_CREATE_VTABLE:
    case SQLITE_DROP_VTABLE:
    case SQLITE_ANALYZE:  // makes the sqlite_stat tables when they are missing
      refusal = kSchemaChangeText;
      break;
    case SQLITE_FUNCTION:
      if (second && listed(kRefusedFunctions, second))
        refusal = "The function " + std::string(second) + " isn't available here.";
      break;
    default: break;
  }
  if (!refusal) return SQLITE_OK;
  fence.refusal_ = std::move(refusal);
  return SQLITE_DENY;
}

lib::Result<json> fenced_select(Connection& connection, std::string_view sql, const json& values,
                                SqlFence::Clock::time_point stop_at, const WriterWaits* writers) {
  SqlFence fence(connection, stop_at, writers);
  sqlite3_stmt* handle = nullptr;
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(connection.handle(), sql.data(), static_cast<int>(sql.size()), &handle, &tail) != SQLITE_OK)
    return fence.explain(failure_of(connection.handle()));
  if (!handle) return json::array();  // nothing but comments
  Statement statement(handle);
  if (holds_another_statement(connection, sql.substr(static_cast<std::size_t>(tail - sql.data()))))
    return lib::fail(kOneStatementText);
  if (!statement.read_only()) return lib::fail(kSelectOnlyReadsText);
  if (auto bound = statement.bind_all(values); !bound) return bound.failure();
  // The rows are written out as JSON text while they are read: a tree of
  // values for a register of a few hundred thousand lines would cost the
  // program hundreds of megabytes.
  JsonOut text;
  text.put('[');
  const RowWriter writer(statement);
  for (;;) {
    auto row = statement.step();
    if (!row) return fence.explain(row.failure());
    if (!*row) break;
    if (text.size() > 1) text.put(',');
    writer.append_row(text);
  }
  text.put(']');
  return lib::json_written<json>(text.bytes());
}

lib::Result<json> fenced_execute(Connection& connection, std::string_view sql, const json& values,
                                 SqlFence::Clock::time_point stop_at) {
  SqlFence fence(connection, stop_at);
  auto done = execute(connection, sql, values);
  if (!done) return fence.explain(done.failure());
  return done->to_json();
}

bool holds_no_temporary_objects(Connection& connection) {
  auto count = connection.query_value("SELECT COUNT(*) FROM temp.sqlite_schema");
  return count && count->is_number_integer() && count->get<std::int64_t>() == 0;
}

}  // namespace db
