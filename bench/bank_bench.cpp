// Figures for importing statement lines, printed side by side: a file of
// 1,000 and of 10,000 lines imported through the dispatcher into an account
// of 100,000 transactions (each already with its bank line), half of the
// file's lines imported before so they are skipped on the UNIQUE index;
// beside a bare SQLite INSERT OR IGNORE of the same rows into a table with
// the same index and as many rows; and the 10k/1k ratios.
// Usage: wendrosil_bench_bank [transactions]
#include <sqlcipher/sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app_state/app_state.hpp"
#include "company/connect.hpp"
#include "company/open.hpp"
#include "db/connection.hpp"

#include "bench_support.hpp"

namespace {

using bench::Clock;
using bench::call;
using bench::check;
using bench::date_of;
using bench::ms_since;
using json = nlohmann::ordered_json;

constexpr std::int64_t kChecking = 100;
constexpr std::int64_t kOfficeSupplies = 17;

// Runs one prepared statement many times on a connection's handle.
class Repeated {
 public:
  Repeated(sqlite3* db, const char* sql) : db_(db) { check(sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) == SQLITE_OK, sqlite3_errmsg(db)); }
  ~Repeated() { sqlite3_finalize(statement_); }

  template <class... Values>
  void run(const Values&... values) {
    int n = 0;
    (bind(++n, values), ...);
    check(sqlite3_step(statement_) == SQLITE_DONE, sqlite3_errmsg(db_));
    sqlite3_reset(statement_);
  }

 private:
  void bind(int n, std::int64_t value) { sqlite3_bind_int64(statement_, n, value); }
  void bind(int n, const std::string& value) { sqlite3_bind_text(statement_, n, value.c_str(), -1, SQLITE_TRANSIENT); }

  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

// Expenses out of checking, each recorded from a bank line of its own.
void fill_company(const std::filesystem::path& path, std::int64_t transactions) {
  auto options = company::company_connect_options(path);
  check(bool(options), options ? "" : options.error());
  auto connection = db::connect(*options);
  check(bool(connection), connection ? "" : connection.error());
  sqlite3* db = connection->handle();
  check(bool(connection->exec("BEGIN; INSERT INTO accounts (id, code, name, type, subtype) "
                              "VALUES (100, '1000', 'Checking', 'asset', 'bank')")),
        "accounts");
  {
    Repeated txn(db, "INSERT INTO transactions (id, date, kind) VALUES (?1, ?2, 'expense')");
    Repeated split(db, "INSERT INTO splits (id, transaction_id, account_id, amount) VALUES (?1, ?2, ?3, ?4)");
    Repeated line(db, "INSERT INTO bank_lines (id, account_id, external_id, date, amount, description, status, transaction_id) "
                      "VALUES (?1, 100, ?2, ?3, ?4, 'CARD PURCHASE', 'added', ?1)");
    for (std::int64_t id = 1; id <= transactions; ++id) {
      const std::string date = date_of(id);
      const std::int64_t amount = 100 + id % 5000;
      txn.run(id, date);
      split.run(2 * id - 1, id, kChecking, -amount);
      split.run(2 * id, id, kOfficeSupplies, amount);
      line.run(id, "ofx:old-" + std::to_string(id), date, -amount);
    }
  }
  check(bool(connection->exec("COMMIT")), "commit");
}

json file_lines(std::int64_t count, const std::string& tag) {
  json lines = json::array();
  for (std::int64_t k = 0; k < count; ++k)
    lines.push_back({{"date", date_of(20000 + k)},
                     {"amount", -(100 + k % 9000)},
                     {"description", "POS " + std::to_string(k) + " CORNER CAFE"},
                     {"externalId", "ofx:" + tag + "-" + std::to_string(k)},
                     {"memo", nullptr},
                     {"checkNumber", nullptr}});
  return lines;
}

// Imports the first half of a file, then times importing all of it.
double timed_import(app_state::AppState& app, std::int64_t count, const std::string& tag) {
  json lines = file_lines(count, tag);
  json first_half(lines.begin(), lines.begin() + count / 2);
  auto before = call(app, "import_bank_lines", {{"accountId", kChecking}, {"lines", first_half}, {"fileName", tag}});
  check(before.ok, before.value.dump());
  auto start = Clock::now();
  auto answer = call(app, "import_bank_lines", {{"accountId", kChecking}, {"lines", lines}, {"fileName", tag}});
  const double elapsed = ms_since(start);
  check(answer.ok && answer.value["added"] == count - count / 2, answer.value.dump());
  return elapsed;
}

// The same rows into the company file's own table, bare (under their own
// file tag, as the import's half is already there): the first half untimed,
// then all of them in one transaction, one prepared INSERT OR IGNORE per row.
double bare_import(sqlite3* db, std::int64_t count, const std::string& tag) {
  Repeated insert(db, "INSERT OR IGNORE INTO bank_lines (account_id, external_id, date, amount, description) "
                      "VALUES (100, ?1, ?2, ?3, ?4)");
  auto write = [&](std::int64_t upto) {
    for (std::int64_t k = 0; k < upto; ++k)
      insert.run("ofx:" + tag + "-" + std::to_string(k), date_of(20000 + k), -(100 + k % 9000),
                 "POS " + std::to_string(k) + " CORNER CAFE");
  };
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  write(count / 2);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  auto start = Clock::now();
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  write(count);
  check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK, sqlite3_errmsg(db));
  return ms_since(start);
}

// A bare connection to the company file itself, set up as the application's
// pool sets its own up (foreign keys checked, the same page cache; the file
// has no company key): the bare rows go into the same table, with its
// indexes, triggers and the account's lines already in it.
sqlite3* bare_database(const std::filesystem::path& path) {
  sqlite3* db = nullptr;
  check(sqlite3_open(path.c_str(), &db) == SQLITE_OK, "bare open");
  check(sqlite3_exec(db, "PRAGMA foreign_keys = ON; PRAGMA cache_size = -32768", nullptr, nullptr, nullptr) == SQLITE_OK,
        sqlite3_errmsg(db));
  return db;
}

}  // namespace

int main(int argc, char** argv) {
  const std::int64_t transactions = argc > 1 ? std::atoll(argv[1]) : 100000;
  auto home = bench::fresh_home();
  const std::filesystem::path path = bench::new_company_file(home, "Bank");
  auto fill_start = Clock::now();
  fill_company(path, transactions);
  const double fill_ms = ms_since(fill_start);

  app_state::AppState app(lib::build_config());
  auto opened = call(app, "open_company_file", {{"path", path.string()}});
  check(opened.ok, opened.value.dump());
  const double import_1k = timed_import(app, 1000, "small");
  const double import_10k = timed_import(app, 10000, "large");
  company::close_current_company(app);

  sqlite3* bare = bare_database(path);
  const double bare_1k = bare_import(bare, 1000, "bare-small");
  const double bare_10k = bare_import(bare, 10000, "bare-large");
  sqlite3_close(bare);

  std::printf("Account of %lld transactions, each with its bank line (filled in %.0f ms); half of each file imported before\n",
              static_cast<long long>(transactions), fill_ms);
  std::printf("import_bank_lines of  1,000 lines:         %10.1f ms   bare SQLite INSERT OR IGNORE: %8.1f ms  %6.2fx\n", import_1k, bare_1k, import_1k / bare_1k);
  std::printf("import_bank_lines of 10,000 lines:         %10.1f ms   bare SQLite INSERT OR IGNORE: %8.1f ms  %6.2fx\n", import_10k, bare_10k, import_10k / bare_10k);
  std::printf("  10k/1k ratio: import %.1f, bare %.1f\n", import_10k / import_1k, bare_10k / bare_1k);
  std::filesystem::remove_all(home);
  return 0;
}
