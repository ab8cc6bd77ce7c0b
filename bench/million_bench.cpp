// Figures for a company of ten years and a million transactions, printed side
// by side with their baselines:
//   - opening it warm, beside a warm read of the file plus a bare SQLCipher
//     open; the first open of the day the same way, and its daily backup,
//     made after the open answered, beside a bare VACUUM INTO of the file;
//   - the median save_transaction of 200, beside a bare insert of the same
//     rows into the same file;
//   - the open that makes the monthly split sums afresh (the first after an
//     upgrade), beside the same sums written bare plus a warm open;
//   - the statements through the application's path (the page's own
//     functions against `wendrosil --serve`, bench/million-reports.run.ts),
//     each beside the same bounds' GROUP BY run bare on the file, and that
//     trial balance's GROUP BY alone; and, with WENDROSIL_BENCH_MILLION_HLEDGER=1,
//     beside hledger on the same books once its totals are checked equal to ours;
//   - the peak resident memory of `wendrosil --serve` with it open, after it
//     answered an account register of the page's size five times, and how
//     long that answer takes beside the same rows read bare and written as
//     the same JSON.
// The company is built once (rows written as the store writes them: lines,
// payees, a few hundred accounts, stock moves for some products, with the
// audit rows their triggers add) and kept in the cache folder; each run
// works on a copy of it.
// Usage: wendrosil_bench_million CACHE_FOLDER PROGRAM [transactions] [--registers-only | --journal FILE]
#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app_state/app_state.hpp"
#include "company/backups.hpp"
#include "company/daily_backup.hpp"
#include "company/open.hpp"
#include "report_sums/cash_basis.hpp"
#include "report_sums/split_months.hpp"
#include "report_sums/stock_months.hpp"
#include "schema/migrations.hpp"
#include "testing/serve_process.hpp"
#include "testing/temp_home.hpp"

#include "bench_support.hpp"

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::call;
using bench::check;
using bench::ms_since;
using json = nlohmann::ordered_json;

// The chart: a few banks, the receivable and payable accounts, inventory,
// and hundreds of income and expense accounts.
constexpr int kFirstAccount = 1000;
constexpr int kBanks = 5, kIncome = 90, kExpense = 200;
constexpr int kReceivable = 3, kPayable = 5, kInventory = 999, kCogs = 13;
constexpr int kPayees = 3000, kProducts = 40, kTrackedProducts = 12;

struct Writer {
  sqlite3* db = nullptr;
  sqlite3_stmt* txn = nullptr;
  sqlite3_stmt* split = nullptr;
  sqlite3_stmt* move = nullptr;
  std::int64_t next_split = 1;

  void exec(const std::string& sql) {
    char* error = nullptr;
    check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK, error ? error : sql);
  }
  sqlite3_stmt* prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    check(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK, sqlite3_errmsg(db));
    return statement;
  }
  void step(sqlite3_stmt* statement) {
    check(sqlite3_step(statement) == SQLITE_DONE, sqlite3_errmsg(db));
    sqlite3_reset(statement);
  }
};

void write_chart(Writer& w) {
  w.exec("INSERT INTO accounts (id, code, name, type, detail) VALUES (999, '1300', 'Inventory', 'asset', 'inventory')");
  std::string sql = "INSERT INTO accounts (id, code, name, type, subtype) VALUES ";
  for (int i = 0; i < kBanks + kIncome + kExpense; ++i) {
    const int id = kFirstAccount + i;
    const char* type = i < kBanks ? "asset" : i < kBanks + kIncome ? "income" : "expense";
    sql += (i ? ", (" : "(") + std::to_string(id) + ", 'B" + std::to_string(id) + "', 'Account " + std::to_string(id) +
           "', '" + type + "', " + (i < kBanks ? "'bank'" : "NULL") + ")";
  }
  w.exec(sql);
  w.exec("INSERT INTO settings (key, value) VALUES ('inventory', '1')");
  for (int i = 1; i <= kPayees; ++i)
    w.exec("INSERT INTO payees (id, name, is_customer, is_vendor) VALUES (" + std::to_string(i) + ", 'Payee " +
           std::to_string(i) + "', " + (i % 2 ? "1, 0" : "0, 1") + ")");
  for (int i = 1; i <= kProducts; ++i)
    w.exec("INSERT INTO products (id, name, kind, price) VALUES (" + std::to_string(i) + ", 'Product " + std::to_string(i) +
           "', '" + (i <= kTrackedProducts ? "product" : "service") + "', " + std::to_string(500 * i) + ")");
}

// One transaction: its header, its lines and, for stock, its moves and the
// sale's cost lines, as the store leaves them.
void write_transaction(Writer& w, std::mt19937& random, std::int64_t id, const std::string& date,
                       std::vector<double>& on_hand) {
  auto pick = [&](int from, int count) { return from + static_cast<int>(random() % count); };
  const int shape = static_cast<int>(random() % 100);
  const int bank = kFirstAccount + (random() % 10 < 6 ? 0 : pick(1, kBanks - 1));
  const int payee = pick(1, kPayees);
  struct Line {
    int account;
    std::int64_t amount;
    int product = 0;
    double quantity = 0;
    int stock_cost = 0;
  };
  std::vector<Line> lines;
  std::string kind;
  const int count = 1 + static_cast<int>(random() % 3);
  std::int64_t total = 0;
  bool stock = shape % 20 == 0;
  if (shape < 40) {
    kind = "expense";
    lines.push_back({bank, 0});
    for (int i = 0; i < count; ++i) lines.push_back({pick(kFirstAccount + kBanks + kIncome, kExpense), 1 + random() % 90000});
  } else if (shape < 60) {
    kind = "deposit";
    lines.push_back({bank, 0});
    for (int i = 0; i < count; ++i) lines.push_back({pick(kFirstAccount + kBanks, kIncome), -static_cast<std::int64_t>(1 + random() % 90000)});
  } else if (shape < 80) {
    kind = "invoice";
    lines.push_back({kReceivable, 0});
    for (int i = 0; i < count; ++i) {
      Line line{pick(kFirstAccount + kBanks, kIncome), -static_cast<std::int64_t>(1 + random() % 90000)};
      if (stock && i == 0) {
        line.product = pick(1, kTrackedProducts);
        line.quantity = 1 + random() % 3;
      }
      lines.push_back(line);
    }
  } else if (shape < 95) {
    kind = "bill";
    lines.push_back({kPayable, 0});
    for (int i = 0; i < count; ++i) {
      Line line{pick(kFirstAccount + kBanks + kIncome, kExpense), 1 + random() % 90000};
      if (stock && i == 0) {
        line.account = kInventory;
        line.product = pick(1, kTrackedProducts);
        line.quantity = 5 + random() % 20;
      }
      lines.push_back(line);
    }
  } else {
    kind = "journal";
    stock = false;
    lines.push_back({0, 0});
    for (int i = 0; i < count; ++i) lines.push_back({pick(kFirstAccount, kBanks + kIncome + kExpense), 1 + random() % 90000});
  }
  for (std::size_t i = 1; i < lines.size(); ++i) total += lines[i].amount;
  lines[0].amount = -total;
  if (kind == "journal") lines[0].account = kFirstAccount + kBanks;
  if (total == 0) return;

  sqlite3_bind_int64(w.txn, 1, id);
  sqlite3_bind_text(w.txn, 2, date.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(w.txn, 3, kind.c_str(), -1, SQLITE_TRANSIENT);
  if (kind == "journal") sqlite3_bind_null(w.txn, 4);
  else sqlite3_bind_int(w.txn, 4, payee);
  const std::string reference = kind == "invoice" ? "INV-" + std::to_string(id) : std::string();
  if (reference.empty()) sqlite3_bind_null(w.txn, 5);
  else sqlite3_bind_text(w.txn, 5, reference.c_str(), -1, SQLITE_TRANSIENT);
  w.step(w.txn);

  int position = 0;
  std::int64_t cost = 0;
  for (const auto& line : lines) {
    sqlite3_bind_int64(w.split, 1, w.next_split++);
    sqlite3_bind_int64(w.split, 2, id);
    sqlite3_bind_int(w.split, 3, line.account);
    sqlite3_bind_int64(w.split, 4, line.amount);
    if (line.product) sqlite3_bind_int(w.split, 5, line.product);
    else sqlite3_bind_null(w.split, 5);
    if (line.product) sqlite3_bind_double(w.split, 6, line.quantity);
    else sqlite3_bind_null(w.split, 6);
    sqlite3_bind_int(w.split, 7, 0);
    w.step(w.split);
    if (!line.product) continue;
    // A purchase brings stock in at its price; a sale takes it out at the average.
    const bool sale = kind == "invoice";
    const double quantity = sale ? -line.quantity : line.quantity;
    const std::int64_t value = sale ? -static_cast<std::int64_t>(line.quantity * 400) : line.amount;
    on_hand[line.product] += quantity;
    sqlite3_bind_int64(w.move, 1, id);
    sqlite3_bind_int(w.move, 2, ++position);
    sqlite3_bind_int(w.move, 3, line.product);
    sqlite3_bind_text(w.move, 4, sale ? "sale" : "purchase", -1, SQLITE_STATIC);
    sqlite3_bind_double(w.move, 5, quantity);
    sqlite3_bind_int64(w.move, 6, value);
    w.step(w.move);
    if (sale) cost += -value;
  }
  for (const auto& [account, amount] : {std::pair<int, std::int64_t>{kCogs, cost}, {kInventory, -cost}}) {
    if (cost == 0) break;
    sqlite3_bind_int64(w.split, 1, w.next_split++);
    sqlite3_bind_int64(w.split, 2, id);
    sqlite3_bind_int(w.split, 3, account);
    sqlite3_bind_int64(w.split, 4, amount);
    sqlite3_bind_null(w.split, 5);
    sqlite3_bind_null(w.split, 6);
    sqlite3_bind_int(w.split, 7, 1);
    w.step(w.split);
  }
}

void fill(const fs::path& path, int transactions) {
  Writer w;
  check(sqlite3_open(path.c_str(), &w.db) == SQLITE_OK, "open for filling");
  // Written once, by the benchmark alone: no journal, a big cache.
  w.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA cache_size = -400000; PRAGMA foreign_keys = ON");
  w.exec("BEGIN");
  write_chart(w);
  w.txn = w.prepare("INSERT INTO transactions (id, date, kind, payee_id, reference, memo) VALUES (?1, ?2, ?3, ?4, ?5, 'bench')");
  w.split = w.prepare("INSERT INTO splits (id, transaction_id, account_id, amount, product_id, quantity, stock_cost) "
                      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  w.move = w.prepare("INSERT INTO stock_moves (transaction_id, position, product_id, kind, quantity, value) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  std::mt19937 random(20250301);
  std::vector<double> on_hand(kProducts + 1, 0);
  for (int i = 1; i <= transactions; ++i) {
    // Ten years, in date order, as a business enters them.
    const int day = static_cast<int>(static_cast<std::int64_t>(i) * 3650 / transactions);
    char date[11];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", 2015 + day / 365, 1 + day % 365 / 31 % 12, 1 + day % 28);
    write_transaction(w, random, i, date, on_hand);
    if (i % 100000 == 0) {
      w.exec("COMMIT");
      w.exec("BEGIN");
      std::fprintf(stderr, "  %d transactions written\n", i);
    }
  }
  w.exec("COMMIT");
  for (auto* statement : {w.txn, w.split, w.move}) sqlite3_finalize(statement);
  w.exec("ANALYZE");
  sqlite3_close(w.db);
}

// The company of `transactions`, built on the first run and kept in the cache.
fs::path cached_company(const fs::path& cache, int transactions) {
  const auto& scripts = schema::migrations();
  // The derived tables' marks too: a company made by an earlier program
  // would have them rebuilt by its first timed open.
  const std::string name = "million-" + std::to_string(transactions) + "-schema" +
                           std::to_string(scripts.back().version) + "-derived" +
                           std::to_string(report_sums::kCashBasisVersion) + "." +
                           std::to_string(report_sums::kStockMonthsVersion) + "." +
                           std::to_string(report_sums::kSplitMonthsVersion) + "-v1";
  const fs::path folder = cache / name;
  const fs::path path = folder / "Million.wendrosil";
  if (fs::exists(folder / "complete")) return path;
  std::fprintf(stderr, "Building the company of %d transactions once (kept in %s)\n", transactions, folder.c_str());
  fs::remove_all(folder);
  const fs::path building = cache / (name + ".building");
  fs::remove_all(building);
  fs::create_directories(building);
  {
    app_state::AppState app(lib::build_config());
    auto made = call(app, "new_company_file", {{"path", (building / "Million.wendrosil").string()}, {"name", "Million"}});
    check(made.ok, made.value.dump());
    company::close_current_company(app);
    const fs::path made_path = made.value["path"].get<std::string>();
    fill(made_path, transactions);
    fs::rename(made_path, building / "Million.wendrosil.done");
  }
  fs::create_directories(folder);
  fs::rename(building / "Million.wendrosil.done", path);
  fs::remove_all(building);
  std::ofstream(folder / "complete") << "built\n";
  return path;
}

// A bare connection set up as the application's pool sets its own up (the
// file has no company key, so no key): foreign keys checked, the same page
// cache.
void as_the_application(sqlite3* db) {
  check(sqlite3_exec(db, "PRAGMA foreign_keys = ON; PRAGMA cache_size = -32768", nullptr, nullptr, nullptr) == SQLITE_OK,
        sqlite3_errmsg(db));
}

double read_file_once(const fs::path& path) {
  const auto start = Clock::now();
  std::ifstream in(path, std::ios::binary);
  std::vector<char> buffer(1 << 20);
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
  }
  return ms_since(start);
}

double bare_open(const fs::path& path) {
  const auto start = Clock::now();
  sqlite3* db = nullptr;
  check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK, "bare open");
  check(sqlite3_exec(db, "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK, "schema");
  sqlite3_close(db);
  return ms_since(start);
}

// A compacted copy of the file, as the backup makes one, on a bare connection.
double bare_vacuum_into(const fs::path& path, const fs::path& target) {
  sqlite3* db = nullptr;
  check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK, "bare vacuum");
  const auto start = Clock::now();
  const std::string sql = "VACUUM INTO '" + target.string() + "'";
  check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK, sqlite3_errmsg(db));
  const double took = ms_since(start);
  sqlite3_close(db);
  fs::remove(target);
  return took;
}

json journal(int i) {
  const std::int64_t amount = 1000 + i;
  return {{"kind", "expense"},
          {"date", "2025-06-30"},
          {"payeeId", 2},
          {"memo", "bench save " + std::to_string(i)},
          {"splits", json::array({{{"accountId", kFirstAccount}, {"amount", -amount}},
                                  {{"accountId", kFirstAccount + kBanks + kIncome + 3}, {"amount", amount - 300}},
                                  {{"accountId", kFirstAccount + kBanks + kIncome + 7}, {"amount", 300}}})}};
}

double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

double save_median(app_state::AppState& app, int rounds) {
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    auto answer = call(app, "save_transaction", {{"id", nullptr}, {"txn", journal(i)}});
    times.push_back(ms_since(start));
    check(answer.ok, answer.value.dump());
  }
  return median(times);
}

// The same rows, in one SQLite transaction on a connection of its own.
double bare_insert_median(const fs::path& path, int rounds) {
  Writer w;
  check(sqlite3_open(path.c_str(), &w.db) == SQLITE_OK, "bare connection");
  w.exec("PRAGMA journal_mode = DELETE");
  as_the_application(w.db);
  sqlite3_stmt* txn = w.prepare("INSERT INTO transactions (kind, date, payee_id, memo) VALUES ('expense', '2025-06-30', 2, ?1)");
  sqlite3_stmt* split = w.prepare("INSERT INTO splits (transaction_id, account_id, amount) VALUES (?1, ?2, ?3)");
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    const json lines = journal(i)["splits"];
    const auto start = Clock::now();
    w.exec("BEGIN");
    const std::string memo = "bare save " + std::to_string(i);
    sqlite3_bind_text(txn, 1, memo.c_str(), -1, SQLITE_TRANSIENT);
    w.step(txn);
    const auto id = sqlite3_last_insert_rowid(w.db);
    for (const auto& line : lines) {
      sqlite3_bind_int64(split, 1, id);
      sqlite3_bind_int64(split, 2, line["accountId"].get<std::int64_t>());
      sqlite3_bind_int64(split, 3, line["amount"].get<std::int64_t>());
      w.step(split);
    }
    w.exec("COMMIT");
    times.push_back(ms_since(start));
  }
  sqlite3_finalize(txn);
  sqlite3_finalize(split);
  sqlite3_close(w.db);
  return median(times);
}

double trial_balance(const fs::path& path, std::int64_t& accounts) {
  sqlite3* db = nullptr;
  check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK, "trial balance");
  as_the_application(db);
  sqlite3_stmt* statement = nullptr;
  check(sqlite3_prepare_v2(db,
                           "SELECT s.account_id, SUM(s.amount) FROM splits s JOIN transactions t ON t.id = s.transaction_id "
                           "WHERE t.date <= '2024-12-31' GROUP BY s.account_id",
                           -1, &statement, nullptr) == SQLITE_OK,
        sqlite3_errmsg(db));
  std::vector<double> times;
  for (int i = 0; i < 3; ++i) {
    const auto start = Clock::now();
    accounts = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) ++accounts;
    times.push_back(ms_since(start));
    sqlite3_reset(statement);
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return median(times);
}

void exec_bare(sqlite3* db, const std::string& sql) {
  const int status = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  check(status == SQLITE_OK, sqlite3_errmsg(db));
}

// The monthly split sums made afresh, as the first open after an upgrade
// makes them: the open beside the same sums written bare, in one
// transaction, on a connection set up as the application's.
struct SumsRebuild {
  double open_ms = 0;
  double bare_ms = 0;
};

SumsRebuild rebuild_split_months(const fs::path& path) {
  SumsRebuild figures;
  sqlite3* db = nullptr;
  check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK, "sums rebuild");
  as_the_application(db);
  const auto start = Clock::now();
  exec_bare(db, std::string("BEGIN IMMEDIATE; DELETE FROM split_months;") + report_sums::split_months_fill_sql() + "COMMIT");
  figures.bare_ms = ms_since(start);
  // Another mark: the next open makes the table, its triggers and its sums again.
  exec_bare(db, "UPDATE split_months_version SET version = 0");
  sqlite3_close(db);
  app_state::AppState app(lib::build_config());
  const auto opening = Clock::now();
  check(call(app, "open_company_file", {{"path", path.string()}}).ok, "the company didn't open");
  figures.open_ms = ms_since(opening);
  app.daily_backups.wait_all();
  company::close_current_company(app);
  return figures;
}

// An account register as the page asks for it: every line of the account with
// its transaction's date, kind, reference, payee and memo, oldest first.
std::string register_query() {
  return "SELECT s.id AS split_id, t.id AS transaction_id, t.kind, t.date, t.reference, p.name AS payee, "
         "COALESCE(NULLIF(s.memo, ''), t.memo) AS memo, s.amount, s.reconciliation_id, s.stock_cost "
         "FROM splits s JOIN transactions t ON t.id = s.transaction_id LEFT JOIN payees p ON p.id = t.payee_id "
         "WHERE s.account_id = $1 AND t.voided_at IS NULL ORDER BY t.date, s.id";
}

struct RegisterRead {
  double peak_megabytes = 0;    // the server's peak resident memory, after the reads
  double before_megabytes = 0;  // its resident memory with the company open, before them
  double read_ms = 0;           // the median answer of five, until its last byte arrived
  double cpu_ms = 0;            // the server's processor time per read, on average
  std::size_t rows = 0;
  std::size_t bytes = 0;
};

// The served program's register reads: its memory and how long an answer
// takes, asked five times as a user going back to the register would.
RegisterRead serve_register(const fs::path& program, const fs::path& home, int account) {
  testing_support::ServeProcess server(program, home);
  check(server.start(), "wendrosil --serve didn't start");
  const auto company = server.call("current_company", json::object());
  check(company.ok, "no company open in browser mode: " + company.value.dump());
  RegisterRead read;
  read.before_megabytes = static_cast<double>(server.resident_bytes()) / (1024 * 1024);
  const json args = {{"db", company.value["url"]}, {"query", register_query()}, {"values", json::array({account})}};
  std::vector<double> times;
  const double cpu_before = server.cpu_ms();
  for (int i = 0; i < 5; ++i) {
    const auto start = Clock::now();
    auto answer = server.call_raw("plugin:sql|select", args);
    times.push_back(ms_since(start));
    check(answer.status == 200, "the register query failed: " + answer.body.substr(0, 400));
    read.bytes = answer.body.size();
  }
  read.read_ms = median(times);
  read.cpu_ms = (server.cpu_ms() - cpu_before) / 5;
  read.peak_megabytes = static_cast<double>(server.peak_resident_bytes()) / (1024 * 1024);
  const auto rows = server.call("plugin:sql|select", args);
  read.rows = rows.value.size();
  server.kill();
  return read;
}

// A JSON string of SQLite's text, as a bare writer would make it.
void append_json_string(std::string& out, const unsigned char* text) {
  out += '"';
  for (; *text; ++text) {
    const unsigned char c = *text;
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

// The register's floor: the same rows read bare on the same file with the
// same page cache and written as the same JSON text into memory (median of
// five); only sending them is left out.
double bare_register_read(const fs::path& path, int account, std::size_t& bytes) {
  sqlite3* db = nullptr;
  check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK, "bare register");
  as_the_application(db);
  std::string sql = register_query();
  sql.replace(sql.find("$1"), 2, "?1");
  sqlite3_stmt* statement = nullptr;
  check(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK, sqlite3_errmsg(db));
  sqlite3_bind_int(statement, 1, account);
  const int columns = sqlite3_column_count(statement);
  std::vector<std::string> keys;
  for (int column = 0; column < columns; ++column)
    keys.push_back("\"" + std::string(sqlite3_column_name(statement, column)) + "\":");
  std::vector<double> times;
  for (int i = 0; i < 5; ++i) {
    const auto start = Clock::now();
    std::string text = "[";
    while (sqlite3_step(statement) == SQLITE_ROW) {
      if (text.size() > 1) text += ',';
      text += '{';
      for (int column = 0; column < columns; ++column) {
        if (column) text += ',';
        text += keys[column];
        switch (sqlite3_column_type(statement, column)) {
          case SQLITE_INTEGER: text += std::to_string(sqlite3_column_int64(statement, column)); break;
          case SQLITE_NULL: text += "null"; break;
          default: append_json_string(text, sqlite3_column_text(statement, column));
        }
      }
      text += '}';
    }
    text += ']';
    times.push_back(ms_since(start));
    bytes = text.size();
    sqlite3_reset(statement);
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return median(times);
}

void print_register(const char* which, const RegisterRead& read, double bare_ms, std::size_t bare_bytes) {
  auto verdict = [](bool met) { return met ? "meets" : "MISSES"; };
  std::printf("  wendrosil --serve, %s register (%zu lines, %.1f MB of JSON):\n", which, read.rows, read.bytes / 1e6);
  std::printf("    peak memory after five reads:                      %9.1f MB  (%.1f MB before them), %s 200 MB\n",
              read.peak_megabytes, read.before_megabytes, verdict(read.peak_megabytes < 200));
  std::printf("    its read, median of 5:                             %9.1f ms  %5.2fx of %.1f ms  (server CPU %.0f ms)\n",
              read.read_ms, read.read_ms / bare_ms, bare_ms, read.cpu_ms);
  std::printf("    bare read of the same rows into the same JSON:     %9.1f ms  (%.1f MB, sending left out)\n", bare_ms,
              bare_bytes / 1e6);
}

// The books as a plain-text journal for hledger, as bench/hledger.ts writes
// it for the smaller books (account names carry their id, each account
// declared with its type), read bare: three million lines through the
// bridge would only time the bridge.
void write_journal(const fs::path& path, const fs::path& journal) {
  sqlite3* db = nullptr;
  check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK, "journal");
  as_the_application(db);
  std::FILE* out = std::fopen(journal.c_str(), "w");
  check(out != nullptr, "can't write " + journal.string());
  auto each_row = [&](const char* sql, auto&& write) {
    sqlite3_stmt* statement = nullptr;
    check(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK, sqlite3_errmsg(db));
    while (sqlite3_step(statement) == SQLITE_ROW) write(statement);
    sqlite3_finalize(statement);
  };
  each_row("SELECT id, CASE type WHEN 'asset' THEN 'A' WHEN 'liability' THEN 'L' WHEN 'equity' THEN 'E' "
           "WHEN 'income' THEN 'R' ELSE 'X' END FROM accounts ORDER BY id",
           [&](sqlite3_stmt* row) {
             std::fprintf(out, "account a%lld  ; type: %s\n", static_cast<long long>(sqlite3_column_int64(row, 0)),
                          reinterpret_cast<const char*>(sqlite3_column_text(row, 1)));
           });
  std::int64_t current = -1;
  each_row("SELECT t.id, t.date, s.account_id, s.amount FROM transactions t JOIN splits s ON s.transaction_id = t.id "
           "ORDER BY t.date, t.id, s.id",
           [&](sqlite3_stmt* row) {
             const std::int64_t id = sqlite3_column_int64(row, 0);
             if (id != current) {
               std::fprintf(out, "\n%s t%lld\n", reinterpret_cast<const char*>(sqlite3_column_text(row, 1)),
                            static_cast<long long>(id));
               current = id;
             }
             const std::int64_t amount = sqlite3_column_int64(row, 3);
             const std::int64_t cents = amount < 0 ? -amount : amount;
             std::fprintf(out, "    a%lld  %s%lld.%02lld USD\n", static_cast<long long>(sqlite3_column_int64(row, 2)),
                          amount < 0 ? "-" : "", static_cast<long long>(cents / 100), static_cast<long long>(cents % 100));
           });
  check(std::fclose(out) == 0, "can't write " + journal.string());
  sqlite3_close(db);
}

// hledger on these books takes minutes and gigabytes per report (one
// balance sheet: several minutes, over 8 GB resident), so it runs only when
// asked for with WENDROSIL_BENCH_MILLION_HLEDGER=1, and only when installed
// (Debian's package). The reports benchmark runs it on every run, on books a
// tenth the size.
bool hledger_asked_for() {
  const char* asked = std::getenv("WENDROSIL_BENCH_MILLION_HLEDGER");
  return asked && std::string(asked) == "1" && std::system("hledger --version > /dev/null 2>&1") == 0;
}

// The statements through the application's path: the page's own functions
// run by vitest against `wendrosil --serve` on this home, which prints its
// figures. The program's folder is named relative to the source folder, where
// make runs the benchmark.
bool application_statements(const fs::path& program, const fs::path& home, const fs::path& journal) {
  const fs::path build = fs::relative(program.parent_path(), fs::current_path());
  const std::string command = "env WENDROSIL_BENCH_MILLION_HOME='" + home.string() + "' WENDROSIL_BUILD='" +
                              build.string() + "' WENDROSIL_BENCH_MILLION_JOURNAL='" + journal.string() +
                              "' npx vitest run --config bench/vitest.config.ts bench/million-reports.run.ts";
  std::fflush(stdout);
  return std::system(command.c_str()) == 0;
}

struct Registers {
  RegisterRead main_bank, expense;
  double main_bank_bare_ms = 0, expense_bare_ms = 0;
  std::size_t main_bank_bare_bytes = 0, expense_bare_bytes = 0;
};

// The busiest account (the main bank) and a typical expense account, served
// by the program from this home, whose last open company is `path`.
Registers register_reads(const fs::path& program, const fs::path& home, const fs::path& path) {
  constexpr int kExpenseAccount = kFirstAccount + kBanks + kIncome + 10;
  Registers registers;
  registers.main_bank = serve_register(program, home, kFirstAccount);
  registers.expense = serve_register(program, home, kExpenseAccount);
  registers.main_bank_bare_ms = bare_register_read(path, kFirstAccount, registers.main_bank_bare_bytes);
  registers.expense_bare_ms = bare_register_read(path, kExpenseAccount, registers.expense_bare_bytes);
  return registers;
}

void print_registers(const Registers& registers) {
  print_register("main bank", registers.main_bank, registers.main_bank_bare_ms, registers.main_bank_bare_bytes);
  print_register("an expense", registers.expense, registers.expense_bare_ms, registers.expense_bare_bytes);
}

}  // namespace

int main(int argc, char** argv) {
  check(argc >= 3,
        "usage: wendrosil_bench_million CACHE_FOLDER PROGRAM [transactions] [--registers-only | --journal FILE]");
  const fs::path cache = fs::absolute(argv[1]);
  const fs::path program = fs::absolute(argv[2]);
  const int transactions = argc > 3 ? std::atoi(argv[3]) : 1000000;
  // Only the served register reads, for working on them without the opens,
  // the backup and the statements.
  const bool registers_only = argc > 4 && std::string(argv[4]) == "--registers-only";
  // Only the journal of the books, for timing hledger on them by hand.
  const bool journal_only = argc > 5 && std::string(argv[4]) == "--journal";
  testing_support::TempHome temp_home;  // HOME and the XDG folders, as the served program sees them too
  const fs::path home = temp_home.root();
  fs::create_directories(cache);
  const fs::path cached = cached_company(cache, transactions);
  if (journal_only) {
    write_journal(cached, argv[5]);
    return 0;
  }

  const fs::path path = home / "Books" / "Million" / "Million.wendrosil";
  fs::create_directories(path.parent_path());
  fs::copy_file(cached, path);
  const auto size = fs::file_size(path);
  if (registers_only) {
    {
      app_state::AppState app(lib::build_config());
      check(call(app, "open_company_file", {{"path", path.string()}}).ok, "the company didn't open");
      app.daily_backups.wait_all();
      company::close_current_company(app);
    }
    std::printf("Company of %d transactions, %.0f MB\n", transactions, size / 1e6);
    print_registers(register_reads(program, home, path));
    return 0;
  }

  // Warm figures: the file is read once before anything is timed, and each
  // figure is the median of five.
  read_file_once(path);
  std::vector<double> reads, bare_opens;
  for (int i = 0; i < 5; ++i) {
    reads.push_back(read_file_once(path));
    bare_opens.push_back(bare_open(path));
  }
  const double read_ms = median(reads), bare_open_ms = median(bare_opens);
  const double vacuum_ms = bare_vacuum_into(path, home / "bare-vacuum.sqlite");
  double first_open_ms = 0, backup_ms = 0, save_during_backup_ms = 0, open_ms = 0, save_ms = 0;
  bool backup_made = false;
  std::string no_backup;
  {
    app_state::AppState app(lib::build_config());
    // The first open of the day: no backup of these books in this home (a run
    // that just built them leaves the new empty company's daily backup in the
    // same folder, which would count as today's).
    const auto folder = company::backups_folder(app, path);
    check(folder.ok(), "no backups folder");
    fs::remove_all(*folder);
    auto start = Clock::now();
    auto opened = call(app, "open_company_file", {{"path", path.string()}});
    first_open_ms = ms_since(start);
    check(opened.ok, opened.value.dump());
    const auto saving = Clock::now();
    check(call(app, "save_transaction", {{"id", nullptr}, {"txn", journal(-1)}}).ok, "the save during the backup failed");
    save_during_backup_ms = ms_since(saving);
    app.daily_backups.wait_all();
    backup_ms = ms_since(start);
    // Only an open that made its backup is a first open of the day.
    const auto state = app.daily_backups.state_of(path.string());
    backup_made = state && state->made && fs::exists(*state->made);
    if (!backup_made) no_backup = state ? app_state::daily_backup_json(*state).dump() : "no backup state";
    company::close_current_company(app);
    std::vector<double> opens;
    for (int i = 0; i < 5; ++i) {
      start = Clock::now();
      opened = call(app, "open_company_file", {{"path", path.string()}});
      opens.push_back(ms_since(start));
      check(opened.ok, opened.value.dump());
      check(!app.daily_backups.running(path.string()), "a second daily backup started");
      if (i < 4) company::close_current_company(app);
    }
    open_ms = median(opens);
    save_ms = save_median(app, 200);
    company::close_current_company(app);
  }
  const double bare_ms = bare_insert_median(path, 200);
  const SumsRebuild rebuild = rebuild_split_months(path);
  std::int64_t accounts = 0;
  const double trial_ms = trial_balance(path, accounts);
  const Registers registers = register_reads(program, home, path);

  const double open_floor = read_ms + bare_open_ms;
  auto verdict = [](bool met) { return met ? "meets" : "MISSES"; };
  std::printf("Company of %d transactions, %.0f MB\n", transactions, size / 1e6);
  std::printf("  open_company_file, warm (median of 5):               %9.1f ms  %5.2fx of %.1f ms, %s 1.5x\n", open_ms,
              open_ms / open_floor, open_floor, verdict(open_ms <= 1.5 * open_floor));
  std::printf("    reading the file once, warm:                       %9.1f ms\n", read_ms);
  std::printf("    bare SQLCipher open:                               %9.1f ms\n", bare_open_ms);
  if (backup_made) {
    std::printf("  the first open of the day, answered:                 %9.1f ms  %5.2fx of %.1f ms, %s 1.5x\n",
                first_open_ms, first_open_ms / open_floor, open_floor, verdict(first_open_ms <= 1.5 * open_floor));
    std::printf("    its daily backup, done after (from the open):      %9.1f ms  %5.2fx of %.1f ms, %s 1.5x\n", backup_ms,
                backup_ms / vacuum_ms, vacuum_ms, verdict(backup_ms <= 1.5 * vacuum_ms));
    std::printf("    bare VACUUM INTO of the file:                      %9.1f ms\n", vacuum_ms);
    std::printf("    a save right after the open, during the backup:    %9.1f ms  %5.2fx of %.2f ms once it is done\n",
                save_during_backup_ms, save_during_backup_ms / save_ms, save_ms);
  } else {
    std::printf("  the first open of the day: no figure, it made no daily backup (%s)\n", no_backup.c_str());
  }
  std::printf("  save_transaction of a 3-line expense, median of 200:  %9.2f ms  %5.2fx of %.2f ms, %s 5x\n", save_ms,
              save_ms / bare_ms, bare_ms, verdict(save_ms <= 5 * bare_ms));
  std::printf("    bare insert of the same rows, median:              %9.2f ms\n", bare_ms);
  std::printf("  the open that makes the monthly split sums afresh:  %9.1f ms  %5.2fx of %.1f ms\n", rebuild.open_ms,
              rebuild.open_ms / (rebuild.bare_ms + open_ms), rebuild.bare_ms + open_ms);
  std::printf("    the same sums written bare, one transaction:       %9.1f ms  (plus the warm open above)\n",
              rebuild.bare_ms);
  std::printf("  bare GROUP BY of the trial balance (%lld accounts):    %9.1f ms  (its application figure below)\n",
              static_cast<long long>(accounts), trial_ms);
  print_registers(registers);
  // hledger reads the journal the books make (none unless it was asked for).
  fs::path journal;
  if (hledger_asked_for()) {
    journal = home / "books.journal";
    write_journal(path, journal);
  }
  check(application_statements(program, home, journal), "the statements through the application failed");
  return 0;
}
