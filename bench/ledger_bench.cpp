// Figures for the ledger and the stock engine, printed side by side:
//   - the median save_transaction of a two-line expense through the
//     dispatcher on a company of 100,000 transactions, beside a bare SQLite
//     insert of the same rows (one transaction row, two lines);
//   - the save of a back-dated purchase that re-values one product with
//     100,000 stock moves (every later move valued again; the sales whose
//     value changes get their value and cost lines rewritten), beside a bare
//     SQLite write of the same rows and a bare read of the product's moves.
// The company alternates purchases (bills of 2 units at 5.00) and sales
// (invoices of 1 unit valued at the average of 5.00), all of one product.
// Usage: wendrosil_bench_ledger [transactions]
#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app_state/app_state.hpp"
#include "app_state/command.hpp"
#include "company/connect.hpp"
#include "company/open.hpp"
#include "db/connection.hpp"
#include "db/sql.hpp"

#include "bench_support.hpp"

namespace {

using bench::Clock;
using bench::call;
using bench::check;
using bench::date_of;
using bench::ms_since;
using json = nlohmann::ordered_json;
using bench::fresh_home;

// Fixed rows of the bench company, beside the starter chart.
constexpr std::int64_t kChecking = 100;
constexpr std::int64_t kInventory = 101;
constexpr std::int64_t kReceivable = 3;
constexpr std::int64_t kPayable = 5;
constexpr std::int64_t kSales = 11;
constexpr std::int64_t kCostOfGoods = 13;
constexpr std::int64_t kOfficeSupplies = 17;
constexpr std::int64_t kVendor = 1;
constexpr std::int64_t kCustomer = 2;
constexpr std::int64_t kProduct = 1;

// Prepared statements over one connection, run with positional values.
class Filler {
 public:
  explicit Filler(db::Connection& connection) : connection_(connection) {}

  void run(const char* sql, const json& values) {
    auto done = db::execute(connection_, sql, values);
    check(bool(done), done ? "" : done.error());
  }

  void add_transaction(std::int64_t id, const char* kind, std::int64_t payee, const std::string& date) {
    statement(transactions_, "INSERT INTO transactions (id, date, kind, payee_id, reference) VALUES (?1, ?2, ?3, ?4, ?5)",
              {id, date, kind, payee, std::string(kind) == "invoice" ? json(std::to_string(id)) : json(nullptr)});
  }

  void add_split(std::int64_t txn, std::int64_t account, std::int64_t amount, json product, json quantity,
                 int stock_cost) {
    statement(splits_, "INSERT INTO splits (id, transaction_id, account_id, amount, product_id, quantity, stock_cost) "
                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
              {++split_id_, txn, account, amount, product, quantity, stock_cost});
  }

  void add_move(std::int64_t txn, const char* kind, double quantity, std::int64_t value, json offset) {
    statement(moves_, "INSERT INTO stock_moves (id, transaction_id, position, product_id, kind, quantity, value, "
                      "offset_account_id) VALUES (?1, ?2, 1, ?3, ?4, ?5, ?6, ?7)",
              {++move_id_, txn, kProduct, kind, quantity, value, offset});
  }

 private:
  void statement(std::optional<db::Statement>& slot, const char* sql, const json& values) {
    if (!slot) {
      auto prepared = connection_.prepare(sql);
      check(bool(prepared), prepared ? "" : prepared.error());
      slot.emplace(std::move(*prepared));
    }
    slot->reset();
    check(bool(slot->bind_all(values)), "bind");
    auto ran = slot->run();
    check(bool(ran), ran ? "" : ran.error());
  }

  db::Connection& connection_;
  std::optional<db::Statement> transactions_, splits_, moves_;
  std::int64_t split_id_ = 0;
  std::int64_t move_id_ = 0;
};

// Purchases of 2 units for 10.00 and sales of 1 unit at cost 5.00, one after
// the other, with the cost lines the stock engine would have written.
void fill_company(const std::filesystem::path& path, std::int64_t transactions) {
  auto options = company::company_connect_options(path);
  check(bool(options), options ? "" : options.error());
  options->pragma("foreign_keys", "ON");
  auto connection = db::connect(*options);
  check(bool(connection), connection ? "" : connection.error());
  check(bool(connection->exec("BEGIN")), "begin");
  Filler fill(*connection);
  fill.run("INSERT INTO accounts (id, code, name, type, subtype, detail) VALUES "
           "(?1, '1000', 'Checking', 'asset', 'bank', NULL), (?2, '1300', 'Inventory', 'asset', NULL, 'inventory')",
           {kChecking, kInventory});
  fill.run("INSERT INTO payees (id, name, is_vendor, is_customer) VALUES (?1, 'Vendor', 1, 0), (?2, 'Customer', 0, 1)",
           {kVendor, kCustomer});
  fill.run("INSERT INTO products (id, name, kind, cost, cost_account_id, income_account_id) VALUES "
           "(?1, 'Widget', 'product', 500, ?2, ?3)",
           {kProduct, kInventory, kSales});
  fill.run("INSERT INTO settings (key, value) VALUES ('inventory', '1')", json::array());
  for (std::int64_t id = 1; id <= transactions; ++id) {
    const std::string date = date_of(id);
    if (id % 2 == 1) {
      fill.add_transaction(id, "bill", kVendor, date);
      fill.add_split(id, kPayable, -1000, nullptr, nullptr, 0);
      fill.add_split(id, kInventory, 1000, kProduct, 2.0, 0);
      fill.add_move(id, "purchase", 2.0, 1000, nullptr);
    } else {
      fill.add_transaction(id, "invoice", kCustomer, date);
      fill.add_split(id, kReceivable, 800, nullptr, nullptr, 0);
      fill.add_split(id, kSales, -800, kProduct, 1.0, 0);
      fill.add_move(id, "sale", -1.0, -500, kCostOfGoods);
      fill.add_split(id, kInventory, -500, kProduct, nullptr, 1);
      fill.add_split(id, kCostOfGoods, 500, nullptr, nullptr, 1);
    }
  }
  check(bool(connection->exec("COMMIT")), "commit");
}

json expense(int round) {
  return {{"kind", "expense"},
          {"date", "2030-01-02"},
          {"memo", "Bench " + std::to_string(round)},
          {"splits", json::array({{{"accountId", kChecking}, {"amount", -1234}},
                                  {{"accountId", kOfficeSupplies}, {"amount", 1234}}})}};
}

double save_median(app_state::AppState& app, int rounds) {
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    auto start = Clock::now();
    auto answer = call(app, "save_transaction", {{"id", nullptr}, {"txn", expense(i)}});
    times.push_back(ms_since(start));
    check(answer.ok && answer.value.is_number_integer(), answer.value.dump());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// A bare connection to the company file itself, set up as the application's
// pool sets its own up (foreign keys checked, the same page cache; the file
// has no company key): the bare writes meet the same schema, indexes and
// triggers as the saves, without the dispatcher, the change set or the
// checks.
sqlite3* bare_database(const std::filesystem::path& path) {
  sqlite3* db = nullptr;
  check(sqlite3_open(path.c_str(), &db) == SQLITE_OK, "bare open");
  check(sqlite3_exec(db, "PRAGMA foreign_keys = ON; PRAGMA cache_size = -32768", nullptr, nullptr, nullptr) == SQLITE_OK,
        sqlite3_errmsg(db));
  return db;
}

double bare_save_median(sqlite3* db, int rounds) {
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    auto start = Clock::now();
    std::string sql = "BEGIN; INSERT INTO transactions (date, kind, memo) VALUES ('2030-01-02', 'expense', 'Bare " +
                      std::to_string(i) +
                      "'); INSERT INTO splits (transaction_id, account_id, amount) VALUES "
                      "(last_insert_rowid(), " + std::to_string(kChecking) + ", -1234), ((SELECT MAX(id) FROM transactions), " +
                      std::to_string(kOfficeSupplies) + ", 1234); COMMIT;";
    check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK, sqlite3_errmsg(db));
    times.push_back(ms_since(start));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// The rows the re-valuation rewrote, written bare again in the company file:
// each re-valued sale's move value, and its two cost lines deleted and
// inserted again, in one transaction, with the values the save gave them.
double bare_revalue(sqlite3* db) {
  struct Sale {
    std::int64_t move, txn, value;
  };
  std::vector<Sale> sales;
  sqlite3_stmt* read = nullptr;
  check(sqlite3_prepare_v2(db, "SELECT id, transaction_id, value FROM stock_moves WHERE kind = 'sale' AND value <> -500",
                           -1, &read, nullptr) == SQLITE_OK,
        sqlite3_errmsg(db));
  while (sqlite3_step(read) == SQLITE_ROW)
    sales.push_back({sqlite3_column_int64(read, 0), sqlite3_column_int64(read, 1), sqlite3_column_int64(read, 2)});
  sqlite3_finalize(read);

  sqlite3_stmt* move = nullptr;
  sqlite3_stmt* drop = nullptr;
  sqlite3_stmt* line = nullptr;
  sqlite3_prepare_v2(db, "UPDATE stock_moves SET value = ?1 WHERE id = ?2", -1, &move, nullptr);
  sqlite3_prepare_v2(db, "DELETE FROM splits WHERE transaction_id = ?1 AND stock_cost = 1", -1, &drop, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO splits (transaction_id, account_id, amount, product_id, stock_cost) "
                         "VALUES (?1, ?2, ?3, ?4, 1)", -1, &line, nullptr);
  auto start = Clock::now();
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  for (const auto& sale : sales) {
    const std::int64_t txn = sale.txn;
    sqlite3_bind_int64(move, 1, sale.value);
    sqlite3_bind_int64(move, 2, sale.move);
    check(sqlite3_step(move) == SQLITE_DONE, sqlite3_errmsg(db));
    sqlite3_reset(move);
    sqlite3_bind_int64(drop, 1, txn);
    check(sqlite3_step(drop) == SQLITE_DONE, sqlite3_errmsg(db));
    sqlite3_reset(drop);
    for (auto [account, amount, product] :
         {std::tuple<std::int64_t, std::int64_t, std::int64_t>{kInventory, sale.value, kProduct}, {kCostOfGoods, -sale.value, 0}}) {
      sqlite3_bind_int64(line, 1, txn);
      sqlite3_bind_int64(line, 2, account);
      sqlite3_bind_int64(line, 3, amount);
      if (product) sqlite3_bind_int64(line, 4, product);
      else sqlite3_bind_null(line, 4);
      check(sqlite3_step(line) == SQLITE_DONE, sqlite3_errmsg(db));
      sqlite3_reset(line);
    }
  }
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  double elapsed = ms_since(start);
  sqlite3_finalize(move);
  sqlite3_finalize(drop);
  sqlite3_finalize(line);
  return elapsed;
}

// Reading the product's whole history once, in the order the engine values
// it, straight from the company file: the floor under any re-valuation.
double read_history(const std::filesystem::path& path) {
  auto options = company::company_connect_options(path);
  check(bool(options), "options");
  auto connection = db::connect(*options);
  check(bool(connection), "connect");
  auto start = Clock::now();
  auto rows = db::select(*connection,
                         "SELECT m.id, m.kind, m.quantity, m.value FROM stock_moves m JOIN transactions t ON "
                         "t.id = m.transaction_id WHERE m.product_id = $1 ORDER BY t.date, t.id, m.position, m.id",
                         json::array({kProduct}));
  const double elapsed = ms_since(start);
  check(bool(rows), rows ? "" : rows.error());
  return elapsed;
}

std::int64_t count(app_state::AppState& app, const std::string& sql) {
  auto pool = app_state::company_pool(app);
  check(bool(pool), "pool");
  auto lease = pool->acquire();
  check(bool(lease), "lease");
  auto value = lease->connection().query_value(sql);
  check(value && value->is_number_integer(), sql);
  return value->get<std::int64_t>();
}

}  // namespace

int main(int argc, char** argv) {
  const std::int64_t transactions = argc > 1 ? std::atoll(argv[1]) : 100000;
  auto home = fresh_home();
  const std::filesystem::path path = bench::new_company_file(home, "Bench");
  auto fill_start = Clock::now();
  fill_company(path, transactions);
  const double fill_ms = ms_since(fill_start);

  app_state::AppState app(lib::build_config());
  auto opened = call(app, "open_company_file", {{"path", path.string()}});
  check(opened.ok, opened.value.dump());

  const int rounds = 200;
  const double save_ms = save_median(app, rounds);

  // A purchase of 10 units at 4.00 dated before everything: the average every
  // sale is valued at changes, so the whole history is re-valued.
  json purchase = {{"kind", "bill"},
                   {"date", "1999-12-31"},
                   {"reference", "BACK-1"},
                   {"payeeId", kVendor},
                   {"splits", json::array({{{"accountId", kPayable}, {"amount", -4000}},
                                           {{"accountId", kInventory}, {"amount", 4000}, {"productId", kProduct},
                                            {"quantity", 10}}})}};
  const std::int64_t sales_before = count(app, "SELECT COUNT(*) FROM stock_moves WHERE value = -500");
  auto revalue_start = Clock::now();
  auto saved = call(app, "save_transaction", {{"id", nullptr}, {"txn", purchase}});
  const double revalue_ms = ms_since(revalue_start);
  check(saved.ok, saved.value.dump());
  const std::int64_t moves = count(app, "SELECT COUNT(*) FROM stock_moves");
  const std::int64_t rewritten = sales_before - count(app, "SELECT COUNT(*) FROM stock_moves WHERE value = -500");

  const double history_ms = read_history(path);
  sqlite3* bare = bare_database(path);
  const double bare_save_ms = bare_save_median(bare, rounds);
  const double bare_revalue_ms = bare_revalue(bare);
  sqlite3_close(bare);

  std::printf("Company of %lld transactions, one product with %lld stock moves (filled in %.0f ms)\n",
              static_cast<long long>(transactions), static_cast<long long>(moves), fill_ms);
  std::printf("save_transaction of a two-line expense, median of %d:  %10.3f ms  %6.2fx of %.3f ms\n", rounds, save_ms,
              save_ms / bare_save_ms, bare_save_ms);
  std::printf("  bare SQLite insert of the same rows, median:        %10.3f ms\n", bare_save_ms);
  std::printf("back-dated purchase re-valuing the product (save):     %10.1f ms  %6.2fx of %.1f ms (%lld sale values changed)\n",
              revalue_ms, revalue_ms / bare_revalue_ms, bare_revalue_ms, static_cast<long long>(rewritten));
  std::printf("  bare SQLite write of the same rows:                  %10.1f ms\n", bare_revalue_ms);
  std::printf("  bare SQLite read of the product's moves in order:    %10.1f ms\n", history_ms);
  company::close_current_company(app);
  std::filesystem::remove_all(home);
  return 0;
}
