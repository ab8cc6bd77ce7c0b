// The PostgreSQL implementation of the store interface, through libpq.
#include <libpq-fe.h>

#include <unordered_map>

#include "store/connection.hpp"

namespace store {

namespace {

// Frees a result whichever way the call ends.
struct ResultGuard {
  PGresult* result;
  ~ResultGuard() { PQclear(result); }
};

class PostgresConnection final : public Connection {
 public:
  explicit PostgresConnection(const std::string& url) {
    handle_ = PQconnectdb(url.c_str());
    if (!handle_ || PQstatus(handle_) != CONNECTION_OK) {
      // libpq's message names the host and the reason, never the password.
      std::string message = handle_ ? PQerrorMessage(handle_) : "out of memory";
      PQfinish(handle_);
      handle_ = nullptr;
      while (!message.empty() && message.back() == '\n') message.pop_back();
      throw StoreError("couldn't connect to PostgreSQL: " + message);
    }
    PQsetClientEncoding(handle_, "UTF8");
  }

  ~PostgresConnection() override { PQfinish(handle_); }

  Dialect dialect() const override { return Dialect::postgres; }

  std::vector<Row> query(const std::string& sql, const Params& params) override {
    ResultGuard guard{run(sql, params)};
    std::vector<Row> rows;
    const int count = PQntuples(guard.result);
    const int columns = PQnfields(guard.result);
    rows.reserve(static_cast<std::size_t>(count));
    for (int r = 0; r < count; ++r) {
      std::vector<std::optional<std::string>> cells;
      cells.reserve(static_cast<std::size_t>(columns));
      for (int c = 0; c < columns; ++c) {
        if (PQgetisnull(guard.result, r, c))
          cells.emplace_back();
        else
          cells.emplace_back(std::string(PQgetvalue(guard.result, r, c),
                                         static_cast<std::size_t>(PQgetlength(guard.result, r, c))));
      }
      rows.emplace_back(std::move(cells));
    }
    return rows;
  }

  std::int64_t execute(const std::string& sql, const Params& params) override {
    ResultGuard guard{run(sql, params)};
    const char* changed = PQcmdTuples(guard.result);
    return changed && *changed ? std::stoll(changed) : 0;
  }

  void run_script(const std::string& sql) override {
    ResultGuard guard{PQexec(handle_, sql.c_str())};
    check(guard.result);
  }

  void begin() override { run_script("BEGIN"); }
  void commit() override { run_script("COMMIT"); }
  void rollback() override { run_script("ROLLBACK"); }

 private:
  PGresult* run(const std::string& sql, const Params& params) {
    const std::string& name = prepared(sql);
    std::vector<std::string> texts(params.size());
    std::vector<const char*> values(params.size(), nullptr);
    for (std::size_t i = 0; i < params.size(); ++i) {
      if (const auto* number = std::get_if<std::int64_t>(&params[i])) {
        texts[i] = std::to_string(*number);
        values[i] = texts[i].c_str();
      } else if (const auto* text = std::get_if<std::string>(&params[i])) {
        values[i] = text->c_str();
      }
    }
    PGresult* result = PQexecPrepared(handle_, name.c_str(), static_cast<int>(params.size()), values.data(),
                                      nullptr, nullptr, 0);
    try {
      check(result);
    } catch (...) {
      PQclear(result);
      throw;
    }
    return result;
  }

  // The name of the server-side prepared statement of `sql`, preparing it on
  // first use; PostgreSQL infers the parameters' types from the statement.
  const std::string& prepared(const std::string& sql) {
    auto found = statements_.find(sql);
    if (found != statements_.end()) return found->second;
    std::string name = "s" + std::to_string(statements_.size() + 1);
    ResultGuard guard{PQprepare(handle_, name.c_str(), sql.c_str(), 0, nullptr)};
    check(guard.result);
    return statements_.emplace(sql, std::move(name)).first->second;
  }

  // Throws with PostgreSQL's primary message (its details can quote row
  // values, which have no place in a log).
  void check(PGresult* result) {
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    std::string message = primary ? primary : PQerrorMessage(handle_);
    if (PQstatus(handle_) == CONNECTION_BAD) {
      // The next request on this connection starts on a fresh session, whose
      // prepared statements are gone.
      PQreset(handle_);
      statements_.clear();
    }
    throw StoreError("PostgreSQL: " + message);
  }

  PGconn* handle_ = nullptr;
  std::unordered_map<std::string, std::string> statements_;
};

}  // namespace

std::unique_ptr<Connection> open_postgres(const std::string& url) { return std::make_unique<PostgresConnection>(url); }

}  // namespace store
