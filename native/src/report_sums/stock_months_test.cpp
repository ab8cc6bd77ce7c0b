// The monthly stock sums on a real company file: built from the moves,
// rebuilt when their mark differs, and kept equal to a fresh sum by the
// triggers whatever is written, in whatever order.
#include "report_sums/stock_months.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "testing/company_fixture.hpp"
#include "testing/derived_table_checks.hpp"

namespace report_sums {
namespace stock_months_test {
namespace {

// Two products; a purchase in January, a sale in January, a purchase in
// February with both products, and an adjustment in March.
constexpr const char* kBooks =
    "INSERT INTO products (id, name, kind) VALUES (1, 'Widget', 'product'), (2, 'Bolt', 'material');"
    "INSERT INTO transactions (id, kind, date) VALUES (10, 'bill', '2025-01-05'), (11, 'invoice', '2025-01-20'),"
    " (12, 'bill', '2025-02-03'), (13, 'adjustment', '2025-03-31');"
    "INSERT INTO stock_moves (id, transaction_id, position, product_id, kind, quantity, value) VALUES"
    " (1, 10, 0, 1, 'purchase', 4, 4000), (2, 11, 0, 1, 'sale', -1.5, -1500), (3, 12, 0, 1, 'purchase', 2, 2400),"
    " (4, 12, 1, 2, 'purchase', 10.25, 1025), (5, 12, 2, 1, 'purchase', 1, 1200), (6, 13, 0, 2, 'adjust', -0.25, -25);";

class StockMonths : public ::testing::Test {
 protected:
  void SetUp() override {
    company.exec(kBooks);
    ASSERT_TRUE(install_stock_months(company.pool()).ok());
    auto leased = company.pool().acquire();
    ASSERT_TRUE(leased.ok());
    lease.emplace(std::move(*leased));
  }
  db::Connection& connection() { return lease->connection(); }
  std::string text(const std::string& sql) {
    auto value = connection().query_value(sql);
    EXPECT_TRUE(value.ok()) << sql;
    if (!value || value->is_null()) return "";
    return value->is_string() ? value->get<std::string>() : value->dump();
  }
  // Every stored month as "product:month:moves:quantity:value".
  std::string stored() {
    return text(
        "SELECT COALESCE(group_concat(product_id || ':' || month || ':' || moves || ':' || quantity || ':' || value,"
        " ' '), '') FROM (SELECT * FROM stock_months ORDER BY product_id, month)");
  }
  // The same summed afresh from the moves of existing transactions.
  std::string summed() {
    return text(
        "SELECT COALESCE(group_concat(product_id || ':' || month || ':' || moves || ':' || quantity || ':' || value,"
        " ' '), '') FROM (SELECT m.product_id, substr(t.date, 1, 7) AS month, COUNT(*) AS moves,"
        " SUM(m.quantity) AS quantity, SUM(m.value) AS value FROM stock_moves m JOIN transactions t"
        " ON t.id = m.transaction_id GROUP BY 1, 2 ORDER BY 1, 2)");
  }

  testing_support::TestCompany company;
  std::optional<db::Lease> lease;
};

constexpr const char* kExpected =
    "1:2025-01:2:2.5:2500 1:2025-02:2:3.0:3600 2:2025-02:1:10.25:1025 2:2025-03:1:-0.25:-25";

TEST_F(StockMonths, BuiltFromTheMovesAndRebuiltWhenTheirMarkDiffersOrAPieceIsMissing) {
  EXPECT_EQ(stored(), kExpected);
  EXPECT_EQ(text("SELECT version FROM stock_months_version"), std::to_string(kStockMonthsVersion));

  const char* breaks[] = {"UPDATE stock_months_version SET version = 0",
                          "CREATE TRIGGER stock_months_old AFTER INSERT ON stock_moves BEGIN SELECT 1; END",
                          "DROP TABLE stock_months", "DROP TRIGGER stock_months_moves_revalue"};
  testing_support::expect_rebuilt_when_broken(
      connection(), {.install = [](db::Connection& c) { return install_stock_months(c); },
                     .stored = [this] { return stored(); },
                     .expected = kExpected,
                     .spoil = "UPDATE stock_months SET value = 1 WHERE product_id = 2",
                     .breaks = breaks,
                     .foreign = "stock_months_old",
                     .version_table = "stock_months_version"});
}

// Every write that can change what a month holds, including the orders a
// change set without foreign keys may use: the sums equal a fresh sum after
// each, and a month left without moves is gone.
TEST_F(StockMonths, EqualAFreshSumAfterEveryKindOfWrite) {
  const testing_support::WriteCase cases[] = {
      {"a move added", "INSERT INTO stock_moves (transaction_id, position, product_id, kind, quantity, value)"
                       " VALUES (13, 1, 1, 'adjust', -0.5, -600)"},
      {"a move deleted", "DELETE FROM stock_moves WHERE id = 2"},
      {"a month's only move deleted", "DELETE FROM stock_moves WHERE id = 6"},
      {"a value re-costed", "UPDATE stock_moves SET value = -1700 WHERE id = 2"},
      {"a quantity changed", "UPDATE stock_moves SET quantity = 3 WHERE id = 3"},
      {"a move given to another product", "UPDATE stock_moves SET product_id = 2 WHERE id = 5"},
      {"a move moved to another transaction", "UPDATE stock_moves SET transaction_id = 13 WHERE id = 3"},
      {"a reason written", "UPDATE stock_moves SET reason = 'Damaged' WHERE id = 6"},
      {"a transaction back-dated a month", "UPDATE transactions SET date = '2024-12-30' WHERE id = 12"},
      {"a transaction re-dated within its month", "UPDATE transactions SET date = '2025-02-27' WHERE id = 12"},
      {"a transaction deleted with its moves", "DELETE FROM transactions WHERE id = 12"},
      {"moves deleted, then their transaction", "DELETE FROM stock_moves WHERE transaction_id = 12;"
                                                " DELETE FROM transactions WHERE id = 12"},
      {"a transaction deleted before its moves",
       "DELETE FROM transactions WHERE id = 11; DELETE FROM stock_moves WHERE transaction_id = 11", true},
      {"moves arriving before their transaction",
       "INSERT INTO stock_moves (transaction_id, position, product_id, kind, quantity, value)"
       " VALUES (20, 0, 1, 'purchase', 5, 5000), (20, 1, 1, 'purchase', 1, 900);"
       " INSERT INTO transactions (id, kind, date) VALUES (20, 'bill', '2025-04-01')",
       true},
      {"a transaction given another id", "UPDATE transactions SET id = 30 WHERE id = 13", true},
  };
  testing_support::expect_sums_follow_every_write(
      connection(), cases, [this] { return stored(); }, [this] { return summed(); }, kExpected,
      [this] { EXPECT_EQ(text("SELECT COUNT(*) FROM stock_months WHERE moves = 0"), "0"); });
}

}  // namespace
}  // namespace stock_months_test
}  // namespace report_sums
