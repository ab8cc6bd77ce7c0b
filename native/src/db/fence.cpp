#include "db/fence.hpp"

#include <array>
#include <cctype>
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

bool nothing_left(std::string_view rest) {
  for (char c : rest)
    if (!std::isspace(static_cast<unsigned char>(c)) && c != ';') return false;
  return true;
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

}  // namespace

SqlFence::SqlFence(Connection& connection) : connection_(connection) {
  sqlite3_set_authorizer(connection_.handle(), &SqlFence::authorize, this);
}

SqlFence::~SqlFence() { sqlite3_set_authorizer(connection_.handle(), nullptr, nullptr); }

lib::Failure SqlFence::explain(lib::Failure failure) const {
  if (refusal_) return lib::fail(*refusal_);
  return failure;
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

lib::Result<json> fenced_select(Connection& connection, std::string_view sql, const json& values) {
  SqlFence fence(connection);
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
  std::vector<std::uint8_t> text{'['};
  for (;;) {
    auto row = statement.step();
    if (!row) return fence.explain(row.failure());
    if (!*row) break;
    if (text.size() > 1) text.push_back(',');
    const std::string row_text = lib::json_text(statement.row_json());
    text.insert(text.end(), row_text.begin(), row_text.end());
  }
  text.push_back(']');
  return lib::json_written<json>(std::move(text));
}

lib::Result<json> fenced_execute(Connection& connection, std::string_view sql, const json& values) {
  SqlFence fence(connection);
  auto done = execute(connection, sql, values);
  if (!done) return fence.explain(done.failure());
  return done->to_json();
}

}  // namespace db
