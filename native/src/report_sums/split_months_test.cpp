// The monthly split sums on a real company file: built from the splits,
// rebuilt when their mark differs, and kept equal to a fresh sum by the
// triggers whatever is written, in whatever order.
#include "report_sums/split_months.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "report_sums/cash_basis.hpp"
#include "testing/company_fixture.hpp"
#include "testing/derived_table_checks.hpp"

namespace report_sums {
namespace split_months_test {
namespace {

// A sale in January, its payment in February, a bill in February and a
// journal in March.
constexpr const char* kSplitMonthsBooks =
    "INSERT INTO accounts (id, code, name, type) VALUES (9001, 'X1', 'Bank', 'asset'), (9002, 'X2', 'Sales',"
    " 'income'), (9003, 'X3', 'Receivable', 'asset'), (9004, 'X4', 'Rent', 'expense');"
    "INSERT INTO transactions (id, kind, date) VALUES (10, 'invoice', '2025-01-05'), (11, 'payment', '2025-02-03'),"
    " (12, 'bill', '2025-02-20'), (13, 'journal', '2025-03-31');"
    "INSERT INTO splits (id, transaction_id, account_id, amount) VALUES"
    " (1, 10, 9003, 10000), (2, 10, 9002, -10000), (3, 11, 9001, 10000), (4, 11, 9003, -10000),"
    " (5, 12, 9004, 2500), (6, 12, 9001, -2500), (7, 13, 9004, -500), (8, 13, 9002, 500);";

class SplitMonths : public ::testing::Test {
 protected:
  void SetUp() override {
    company.exec(kSplitMonthsBooks);
    ASSERT_TRUE(install_cash_basis(company.pool()).ok());
    ASSERT_TRUE(install_split_months(company.pool()).ok());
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
  // The rows of `months` (account_id, month, amount, in that order) as
  // "account:month:amount"; a month summing to nothing may keep its row, so
  // those are left out.
  std::string listed(const std::string& months) {
    return text("SELECT COALESCE(group_concat(account_id || ':' || month || ':' || amount, ' '), '') FROM (" + months +
                ") WHERE amount <> 0");
  }
  // Every stored month, and the same summed afresh from the splits of
  // existing transactions.
  std::string stored() { return listed("SELECT account_id, month, amount FROM split_months ORDER BY 1, 2"); }
  std::string summed() {
    return listed(
        "SELECT s.account_id, substr(t.date, 1, 7) AS month, SUM(s.amount) AS amount FROM splits s"
        " JOIN transactions t ON t.id = s.transaction_id GROUP BY 1, 2 ORDER BY 1, 2");
  }
  // The stored cash changes, and the same summed afresh from the cash
  // basis's rows.
  std::string cash_changes() {
    return listed("SELECT account_id, month, cash_change AS amount FROM split_months ORDER BY 1, 2");
  }
  std::string cash_summed() {
    return listed(
        "SELECT account_id, substr(date, 1, 7) AS month, SUM(amount) AS amount FROM cash_basis_lines"
        " GROUP BY 1, 2 ORDER BY 1, 2");
  }

  testing_support::TestCompany company;
  std::optional<db::Lease> lease;
};

constexpr const char* kSplitMonthsExpected =
    "9001:2025-02:7500 9002:2025-01:-10000 9002:2025-03:500 9003:2025-01:10000 9003:2025-02:-10000 "
    "9004:2025-02:2500 9004:2025-03:-500";

TEST_F(SplitMonths, BuiltFromTheSplitsAndRebuiltWhenTheirMarkDiffersOrAPieceIsMissing) {
  EXPECT_EQ(stored(), kSplitMonthsExpected);
  EXPECT_EQ(text("SELECT version FROM split_months_version"), std::to_string(kSplitMonthsVersion));

  const char* breaks[] = {"UPDATE split_months_version SET version = 0",
                          "CREATE TRIGGER split_months_old AFTER INSERT ON splits BEGIN SELECT 1; END",
                          "DROP TABLE split_months", "DROP TRIGGER split_months_splits_amount"};
  testing_support::expect_rebuilt_when_broken(
      connection(), {.install = [](db::Connection& c) { return install_split_months(c); },
                     .stored = [this] { return stored(); },
                     .expected = kSplitMonthsExpected,
                     .spoil = "UPDATE split_months SET amount = 1 WHERE account_id = 9004",
                     .breaks = breaks,
                     .foreign = "split_months_old",
                     .version_table = "split_months_version"});
}

// Every write that can change what a month holds, including the orders a
// change set without foreign keys may use: the sums equal a fresh sum after
// each.
TEST_F(SplitMonths, EqualAFreshSumAfterEveryKindOfWrite) {
  const testing_support::WriteCase cases[] = {
      {"splits added",
       "INSERT INTO splits (transaction_id, account_id, amount) VALUES (13, 9004, 700), (13, 9001, -700)"},
      {"a split deleted", "DELETE FROM splits WHERE id = 5"},
      {"an amount re-costed", "UPDATE splits SET amount = 2600 WHERE id = 5"},
      {"a split given to another account", "UPDATE splits SET account_id = 9002 WHERE id = 5"},
      {"an account and an amount changed at once", "UPDATE splits SET account_id = 9002, amount = 99 WHERE id = 5"},
      {"a split moved to another transaction", "UPDATE splits SET transaction_id = 13 WHERE id = 5"},
      {"a memo written", "UPDATE splits SET memo = 'note' WHERE id = 5"},
      {"a transaction back-dated a year", "UPDATE transactions SET date = '2024-02-20' WHERE id = 12"},
      {"a transaction re-dated within its month", "UPDATE transactions SET date = '2025-02-27' WHERE id = 12"},
      {"a transaction deleted with its splits", "DELETE FROM transactions WHERE id = 12"},
      {"splits deleted, then their transaction",
       "DELETE FROM splits WHERE transaction_id = 12; DELETE FROM transactions WHERE id = 12"},
      {"a transaction deleted before its splits",
       "DELETE FROM transactions WHERE id = 11; DELETE FROM splits WHERE transaction_id = 11", true},
      {"splits arriving before their transaction",
       "INSERT INTO splits (transaction_id, account_id, amount) VALUES (20, 9001, 900), (20, 9002, -900);"
       " INSERT INTO transactions (id, kind, date) VALUES (20, 'journal', '2025-04-01')",
       true},
      {"a transaction given another id", "UPDATE transactions SET id = 30 WHERE id = 13", true},
  };
  testing_support::expect_sums_follow_every_write(connection(), cases, [this] { return stored(); },
                                                  [this] { return summed(); }, kSplitMonthsExpected);
}

// The invoice made a document of the cash basis (its receivable account)
// and paid: its rows as they are settled, changed, dropped and rebuilt are
// summed by month beside the splits.
TEST_F(SplitMonths, HoldTheCashBasisRowsOfEachMonth) {
  auto& c = connection();
  ASSERT_TRUE(c.exec("UPDATE accounts SET subtype = 'receivable' WHERE id = 9003;"
                     "INSERT INTO payment_applications (payment_id, invoice_id, amount) VALUES (11, 10, 10000)")
                  .ok());
  ASSERT_TRUE(refresh_cash_basis(c).ok());
  EXPECT_EQ(cash_changes(), "9002:2025-01:10000 9002:2025-02:-10000 9003:2025-01:-10000 9003:2025-02:10000");

  // The document's rows dropped by a changed application, then by a new
  // line; then the cash basis made afresh.
  const char* changes[] = {"UPDATE payment_applications SET amount = 4000",
                           "INSERT INTO splits (transaction_id, account_id, amount) VALUES (10, 9004, 1)",
                           "UPDATE cash_basis_version SET version = 0"};
  for (const char* change : changes) {
    SCOPED_TRACE(change);
    ASSERT_TRUE(c.exec(change).ok());
    EXPECT_EQ(cash_changes(), cash_summed());
    ASSERT_TRUE(install_cash_basis(c).ok());
    ASSERT_TRUE(install_split_months(c).ok());
    ASSERT_TRUE(refresh_cash_basis(c).ok());
    EXPECT_NE(cash_summed(), "");
    EXPECT_EQ(cash_changes(), cash_summed());
    EXPECT_EQ(stored(), summed());
  }
}

}  // namespace
}  // namespace split_months_test
}  // namespace report_sums
