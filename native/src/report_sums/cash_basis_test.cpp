// The cash-basis table on a real company file: built from the books, rebuilt
// when its mark differs, and kept right by the triggers whoever writes.
#include "report_sums/cash_basis.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "sync/capture.hpp"
#include "sync_apply/apply.hpp"
#include "sync_apply/change_set.hpp"
#include "testing/company_fixture.hpp"

namespace report_sums {
namespace {

// An invoice of 100.00 (60.00 sales, 40.00 services) on 2025-01-02, paid 40.00
// on 2025-01-10 and 60.00 on 2025-02-01; a bill of 50.00 on 2025-01-05,
// unpaid; a credit memo of 10.00 on 2025-01-20, not yet applied.
constexpr const char* kBooks =
    "INSERT INTO accounts (id, code, name, type) VALUES (9001, 'X1', 'Bank', 'asset'), (9002, 'X2', 'Sales', "
    "'income'), (9005, 'X5', 'Services', 'income'), (9006, 'X6', 'Rent', 'expense');"
    "INSERT INTO accounts (id, code, name, type, subtype) VALUES (9003, 'X3', 'Receivable', 'asset', 'receivable'),"
    " (9004, 'X4', 'Payable', 'liability', 'payable');"
    "INSERT INTO transactions (id, kind, date) VALUES (100, 'invoice', '2025-01-02'), (200, 'payment', '2025-01-10'),"
    " (201, 'payment', '2025-02-01'), (300, 'bill', '2025-01-05'), (400, 'credit_memo', '2025-01-20');"
    "INSERT INTO splits (id, transaction_id, account_id, amount) VALUES"
    " (1, 100, 9003, 10000), (2, 100, 9002, -6000), (3, 100, 9005, -4000),"
    " (4, 200, 9001, 4000), (5, 200, 9003, -4000), (6, 201, 9001, 6000), (7, 201, 9003, -6000),"
    " (8, 300, 9004, -5000), (9, 300, 9006, 5000), (10, 400, 9003, -1000), (11, 400, 9002, 1000);"
    "INSERT INTO payment_applications (payment_id, invoice_id, amount) VALUES (200, 100, 4000), (201, 100, 6000);";

// The first column of the first row on this connection, as text.
std::string text(db::Connection& connection, const std::string& sql) {
  auto value = connection.query_value(sql);
  EXPECT_TRUE(value.ok()) << sql;
  if (!value || value->is_null()) return "";
  return value->is_string() ? value->get<std::string>() : value->dump();
}

// Every stored row, as "document:account:date:amount" in document order.
std::string stored(db::Connection& connection) {
  return text(connection,
              "SELECT COALESCE(group_concat(transaction_id || ':' || account_id || ':' || date || ':' || amount, ' '),"
              " '') FROM (SELECT * FROM cash_basis_lines ORDER BY transaction_id, account_id, date)");
}

std::string stale(db::Connection& connection) {
  return text(connection,
              "SELECT COALESCE(group_concat(transaction_id, ' '), '') FROM (SELECT transaction_id FROM "
              "cash_basis_stale ORDER BY 1)");
}

// What settling every document afresh would store, left unstored.
std::string recomputed(db::Connection& connection) {
  EXPECT_TRUE(connection.exec("SAVEPOINT afresh; DELETE FROM cash_basis_lines;"
                              "INSERT OR IGNORE INTO cash_basis_stale SELECT id FROM transactions")
                  .ok());
  EXPECT_TRUE(refresh_cash_basis(connection).ok());
  const std::string rows = stored(connection);
  EXPECT_TRUE(connection.exec("ROLLBACK TO afresh; RELEASE afresh").ok());
  return rows;
}

class CashBasis : public ::testing::Test {
 protected:
  void SetUp() override {
    company.exec(kBooks);
    ASSERT_TRUE(install_cash_basis(company.pool()).ok());
    auto leased = company.pool().acquire();
    ASSERT_TRUE(leased.ok());
    lease.emplace(std::move(*leased));
    ASSERT_TRUE(refresh_cash_basis(connection()).ok());
  }
  // Installs on this connection: made afresh, every document is stale
  // until the stale ones are brought up to date.
  void reinstall(bool afresh) {
    ASSERT_TRUE(install_cash_basis(connection()).ok());
    EXPECT_EQ(stale(connection()), afresh ? "100 300 400" : "");
    if (afresh) EXPECT_EQ(stored(connection()), "");
    ASSERT_TRUE(refresh_cash_basis(connection()).ok());
  }
  db::Connection& connection() { return lease->connection(); }
  void exec(const std::string& sql) { ASSERT_TRUE(connection().exec(sql).ok()) << sql; }

  testing_support::TestCompany company;
  std::optional<db::Lease> lease;
};

// The invoice's lines are taken back on its day and recognised on each
// payment's, sales and services in proportion (24.00 and 16.00 of the
// first 40.00); the bill's only taken back; the unapplied credit too.
constexpr const char* kExpected =
    "100:9002:2025-01-02:6000 100:9002:2025-01-10:-2400 100:9002:2025-02-01:-3600 "
    "100:9003:2025-01-02:-10000 100:9003:2025-01-10:4000 100:9003:2025-02-01:6000 "
    "100:9005:2025-01-02:4000 100:9005:2025-01-10:-1600 100:9005:2025-02-01:-2400 "
    "300:9004:2025-01-05:5000 300:9006:2025-01-05:-5000 400:9002:2025-01-20:-1000 400:9003:2025-01-20:1000";

TEST_F(CashBasis, BuiltFromTheBooksAndRebuiltWhenItsMarkDiffersOrItIsMissing) {
  EXPECT_EQ(stored(connection()), kExpected);
  EXPECT_EQ(stale(connection()), "");
  EXPECT_EQ(text(connection(), "SELECT version FROM cash_basis_version"), std::to_string(kCashBasisVersion));

  // The same mark: the open leaves the rows as they are (even wrong ones).
  exec("UPDATE cash_basis_lines SET amount = 1 WHERE transaction_id = 300");
  reinstall(false);
  EXPECT_NE(stored(connection()), kExpected);

  // Another mark, a missing piece or a foreign one (an earlier version's
  // trigger): everything made again, the foreign piece dropped.
  const char* breaks[] = {"UPDATE cash_basis_version SET version = 0",
                          "CREATE TRIGGER cash_basis_old AFTER INSERT ON splits BEGIN SELECT 1; END",
                          "DROP TABLE cash_basis_lines", "DROP TRIGGER cash_basis_splits_update"};
  for (const char* broken : breaks) {
    SCOPED_TRACE(broken);
    exec(broken);
    reinstall(true);
    EXPECT_EQ(stored(connection()), kExpected);
    EXPECT_EQ(text(connection(), "SELECT COUNT(*) FROM sqlite_master WHERE name = 'cash_basis_old'"), "0");
    EXPECT_EQ(text(connection(), "SELECT COUNT(*) FROM cash_basis_version"), "1");
  }
}

// Each change that moves what a document recognises marks it stale and drops
// its rows at once (a document no longer one loses them unmarked); bringing
// the stale ones up to date stores what settling every document afresh would.
TEST_F(CashBasis, ChangesMarkTheirDocumentsStale) {
  struct Case {
    const char* what;
    const char* sql;
    const char* stale;
    const char* dropped;  // the documents left without rows
  };
  const Case cases[] = {
      {"a line's amount", "UPDATE splits SET amount = -5000 WHERE id = 2; UPDATE splits SET amount = -5000 WHERE id = 3",
       "100", "100"},
      {"a line's memo", "UPDATE splits SET memo = 'note' WHERE id = 2", "", ""},
      {"a line added to a bill", "INSERT INTO splits (transaction_id, account_id, amount) VALUES (300, 9006, 1)", "300",
       "300"},
      {"a line deleted", "DELETE FROM splits WHERE id = 11", "400", "400"},
      {"a line moved to another document", "UPDATE splits SET transaction_id = 300 WHERE id = 11", "300 400",
       "300 400"},
      {"a line added to a payment", "INSERT INTO splits (transaction_id, account_id, amount) VALUES (200, 9001, 1)", "",
       ""},
      {"a credit applied to the invoice",
       "INSERT INTO payment_applications (payment_id, invoice_id, amount) VALUES (400, 100, 1000)", "100 400",
       "100 400"},
      {"an application's amount", "UPDATE payment_applications SET amount = 3000 WHERE payment_id = 200", "100", "100"},
      {"an application deleted", "DELETE FROM payment_applications WHERE payment_id = 201", "100", "100"},
      {"a payment's date", "UPDATE transactions SET date = '2025-03-01' WHERE id = 201", "100", "100"},
      {"a payment's memo", "UPDATE transactions SET memo = 'late' WHERE id = 201", "", ""},
      {"a payment deleted", "DELETE FROM transactions WHERE id = 200", "100", "100"},
      {"a document's date", "UPDATE transactions SET date = '2025-01-03' WHERE id = 300", "300", "300"},
      {"a document's kind", "UPDATE transactions SET kind = 'journal' WHERE id = 400", "", "400"},
      {"a document deleted", "DELETE FROM transactions WHERE id = 300", "", "300"},
      {"the payable account no longer payable", "UPDATE accounts SET subtype = NULL WHERE id = 9004", "300", "300"},
  };
  const std::string before = stored(connection());
  for (const Case& one : cases) {
    SCOPED_TRACE(one.what);
    exec("SAVEPOINT one_case");
    exec(one.sql);
    EXPECT_EQ(stale(connection()), one.stale);
    const std::string left = " " + stored(connection());
    for (const char* document : {"100", "300", "400"}) {
      const bool dropped = (" " + std::string(one.dropped) + " ").find(std::string(" ") + document + " ") !=
                           std::string::npos;
      EXPECT_EQ(left.find(std::string(" ") + document + ":") == std::string::npos, dropped) << document;
    }
    ASSERT_TRUE(refresh_cash_basis(connection()).ok());
    EXPECT_EQ(stale(connection()), "");
    EXPECT_EQ(stored(connection()), recomputed(connection()));
    exec("ROLLBACK TO one_case; RELEASE one_case");
  }
  EXPECT_EQ(stored(connection()), before);
}

// Another computer's change set goes through SQLite like any write, so its
// rows mark what they touch.
TEST_F(CashBasis, AChangeSetFromAnotherComputerMarksItsDocuments) {
  company.exec("UPDATE sync_state SET capture = 1; UPDATE sync_device SET number = 1");
  ASSERT_TRUE(syncing::install_capture_triggers(company.pool()).ok());
  auto body = sync_apply::read_set_body(
      R"({"schema":1,"keep":[],"changes":[
        {"t":"transactions","k":[202],"a":"insert","v":{"id":202,"kind":"payment","date":"2025-01-25"}},
        {"t":"splits","k":[12],"a":"insert","v":{"id":12,"transaction_id":202,"account_id":9001,"amount":-5000}},
        {"t":"splits","k":[13],"a":"insert","v":{"id":13,"transaction_id":202,"account_id":9004,"amount":5000}},
        {"t":"payment_applications","k":[202,300],"a":"insert","v":{"payment_id":202,"invoice_id":300,"amount":5000}},
        {"t":"transactions","k":[201],"a":"update","v":{"id":201,"date":"2025-02-02"}}]})");
  ASSERT_TRUE(body.ok()) << body.error();
  sync_apply::IncomingSet set;
  set.seq = 1;
  set.device = 2;
  set.client_id = "o1";
  set.user_name = "Bo";
  set.role = "owner";
  set.changes = body->changes;
  set.keep = body->keep;
  lease.reset();
  auto applied = sync_apply::apply_change_sets(company.pool(), "owner", {set}, 1, false);
  ASSERT_TRUE(applied.ok()) << applied.error();
  EXPECT_EQ(company.text("SELECT date FROM transactions WHERE id = 201"), "2025-02-02");
  auto leased = company.pool().acquire();
  ASSERT_TRUE(leased.ok());
  lease.emplace(std::move(*leased));
  EXPECT_EQ(stale(connection()), "100 300");
  ASSERT_TRUE(refresh_cash_basis(connection()).ok());
  EXPECT_EQ(stored(connection()), recomputed(connection()));
}

}  // namespace
}  // namespace report_sums
