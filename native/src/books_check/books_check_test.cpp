// The books check: clean books answer [], each kind of damage is found with
// its exact record, in check order, and it runs on read-only books.
#include "books_check/books_check.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app_state/app_state.hpp"
#include "testing/company_fixture.hpp"
#include "testing/test_app.hpp"

namespace books_check {
namespace {

using json = nlohmann::ordered_json;

// Sound books: an invoice paid in part, a bill paid in full, a refund of an
// unapplied payment, and an expense reconciled on its statement.
constexpr const char* kSoundBooks = R"SQL(
INSERT INTO accounts (id, code, name, type, subtype) VALUES (30, '1000', 'Checking', 'asset', 'bank');
INSERT INTO payees (id, name, is_customer, is_vendor) VALUES (1, 'Ann', 1, 0), (2, 'Bob', 1, 0), (3, 'Vern', 0, 1);
INSERT INTO reconciliations (id, account_id, statement_date, statement_balance) VALUES (1, 30, '2025-01-31', 0);
INSERT INTO transactions (id, date, kind, payee_id, reference) VALUES
  (1, '2025-01-05', 'invoice', 1, '1001'), (2, '2025-01-10', 'payment', 1, NULL),
  (3, '2025-01-06', 'bill', 3, 'B-7'), (4, '2025-01-12', 'bill_payment', 3, NULL),
  (5, '2025-01-15', 'payment', 1, NULL), (6, '2025-01-20', 'refund', 1, NULL),
  (7, '2025-01-08', 'expense', NULL, NULL);
INSERT INTO splits (transaction_id, account_id, amount, reconciliation_id) VALUES
  (1, 3, 1000, NULL), (1, 11, -1000, NULL), (2, 30, 600, NULL), (2, 3, -600, NULL),
  (3, 5, -500, NULL), (3, 18, 500, NULL), (4, 30, -500, NULL), (4, 5, 500, NULL),
  (5, 30, 200, NULL), (5, 3, -200, NULL), (6, 3, 200, NULL), (6, 30, -200, NULL),
  (7, 30, -50, 1), (7, 17, 50, NULL);
INSERT INTO payment_applications (payment_id, invoice_id, amount) VALUES (2, 1, 600), (4, 3, 500), (6, 5, 200);
)SQL";

// One example of each kind of damage, and a voided invoice without its
// receivable line that must not be reported.
constexpr const char* kDamage = R"SQL(
INSERT INTO transactions (id, date, kind, payee_id, reference, voided_at) VALUES
  (20, '2025-02-01', 'journal', NULL, 'J-1', NULL),
  (21, '2025-02-02', 'invoice', 2, '1002', NULL), (22, '2025-02-03', 'payment', 2, NULL, NULL),
  (23, '2025-02-04', 'refund', 1, NULL, NULL),
  (25, '2025-02-05', 'invoice', 2, NULL, NULL), (24, '2025-02-06', 'payment', 1, NULL, NULL),
  (26, '2025-02-10', 'expense', 3, NULL, NULL),
  (27, '2025-02-11', 'deposit', NULL, NULL, NULL),
  (28, '2025-02-12', 'invoice', 1, '1003', '2025-02-13');
INSERT INTO splits (transaction_id, account_id, amount, reconciliation_id) VALUES
  (20, 30, 90, NULL), (20, 11, -100, NULL),
  (21, 3, 1000, NULL), (21, 11, -1100, NULL), (21, 14, 100, NULL), (21, 13, 300, NULL), (21, 21, -300, NULL),
  (22, 30, 1100, NULL), (22, 3, -1100, NULL),
  (23, 3, 50, NULL), (23, 30, -50, NULL),
  (25, 3, 300, NULL), (25, 11, -300, NULL),
  (24, 30, 100, NULL), (24, 3, -100, NULL),
  (26, 30, -70, 1), (26, 17, 70, NULL),
  (27, 11, -40, NULL), (27, 8, 40, NULL),
  (28, 11, -10, NULL), (28, 12, 10, NULL);
INSERT INTO payment_applications (payment_id, invoice_id, amount) VALUES (22, 21, 1100), (23, 1, 50), (24, 25, 100);
)SQL";

class BooksCheck : public ::testing::Test {
 protected:
  void SetUp() override { company.exec(kSoundBooks); }

  json issues() {
    auto lease = company.pool().acquire();
    EXPECT_TRUE(lease);
    auto found = find_issues(lease->connection());
    EXPECT_TRUE(found) << found.error();
    return found ? *found : json();
  }

  testing_support::TestCompany company;
};

TEST_F(BooksCheck, SoundBooksHaveNoIssues) { EXPECT_EQ(issues(), json::array()); }

TEST_F(BooksCheck, FindsEachKindOfDamageInCheckOrder) {
  company.exec(kDamage);
  const json expected = json::parse(R"([
    {"kind":"unbalanced","transactionId":20,"txnKind":"journal","reference":"J-1","payee":null,
     "date":"2025-02-01","amount":-10,"otherId":null,"otherKind":null,"otherReference":null,
     "account":null,"statementDate":null},
    {"kind":"overapplied","transactionId":21,"txnKind":"invoice","reference":"1002","payee":"Bob",
     "date":"2025-02-02","amount":100,"otherId":null,"otherKind":null,"otherReference":null,
     "account":null,"statementDate":null},
    {"kind":"mismatched","transactionId":23,"txnKind":"refund","reference":null,"payee":"Ann",
     "date":"2025-02-04","amount":50,"otherId":1,"otherKind":"invoice","otherReference":"1001",
     "account":null,"statementDate":null},
    {"kind":"mismatched","transactionId":24,"txnKind":"payment","reference":null,"payee":"Ann",
     "date":"2025-02-06","amount":100,"otherId":25,"otherKind":"invoice","otherReference":null,
     "account":null,"statementDate":null},
    {"kind":"late_reconciled","transactionId":26,"txnKind":"expense","reference":null,"payee":"Vern",
     "date":"2025-02-10","amount":70,"otherId":null,"otherKind":null,"otherReference":null,
     "account":"Checking","statementDate":"2025-01-31"},
    {"kind":"no_main","transactionId":27,"txnKind":"deposit","reference":null,"payee":null,
     "date":"2025-02-11","amount":40,"otherId":null,"otherKind":null,"otherReference":null,
     "account":null,"statementDate":null}
  ])");
  // Compared as text: the key order of each record is part of the answer.
  EXPECT_EQ(issues().dump(1), expected.dump(1));
}

TEST_F(BooksCheck, DocumentTotalIsItsReceivableOrPayableLine) {
  // A bill of 400 on Accounts Payable whose cost lines add 250 more debits:
  // a payment of 500 is 100 beyond it, however many debits the bill has.
  company.exec(R"SQL(
    INSERT INTO transactions (id, date, kind, payee_id) VALUES (40, '2025-03-01', 'bill', 3),
      (41, '2025-03-02', 'bill_payment', 3), (42, '2025-03-03', 'credit_memo', 1),
      (43, '2025-03-04', 'invoice', 1);
    INSERT INTO splits (transaction_id, account_id, amount) VALUES
      (40, 5, -400), (40, 18, 650), (40, 16, -250),
      (41, 30, -500), (41, 5, 500),
      (42, 3, -80), (42, 11, 100), (42, 14, -20),
      (43, 3, 80), (43, 11, -80);
    INSERT INTO payment_applications (payment_id, invoice_id, amount) VALUES (41, 40, 500), (42, 43, 80);
  )SQL");
  auto found = issues();
  ASSERT_EQ(found.size(), 1u) << found.dump(1);
  EXPECT_EQ(found[0]["transactionId"], 40);
  EXPECT_EQ(found[0]["amount"], 100);
  // A credit memo of 80 whose debits sum to 100 applying 100 is beyond by 20.
  company.exec("UPDATE payment_applications SET amount = 100 WHERE payment_id = 42");
  found = issues();
  ASSERT_EQ(found.size(), 3u) << found.dump(1);
  EXPECT_EQ(found[1]["transactionId"], 42);
  EXPECT_EQ(found[1]["amount"], 20);
  EXPECT_EQ(found[2]["transactionId"], 43);  // the invoice of 80 received 100
  EXPECT_EQ(found[2]["amount"], 20);
}

TEST_F(BooksCheck, ReportsSumsThatCantBeCountedAndStillChecksTheRest) {
  // Checking gets two debits of 2^52: each line is within range, their sum is
  // not. Entry 52 balances, yet its lines of 2^62 overflow any 64-bit sum of
  // it, of Vault and of its credit accounts; the other checks pass over it
  // and still find the unbalanced entry 20.
  company.exec(R"SQL(
    INSERT INTO accounts (id, code, name, type, subtype) VALUES (31, '1010', 'Vault', 'asset', 'bank');
    INSERT INTO transactions (id, date, kind) VALUES (50, '2025-04-01', 'journal'), (51, '2025-04-02', 'journal'),
      (52, '2025-04-03', 'journal'), (20, '2025-02-01', 'journal');
    INSERT INTO splits (transaction_id, account_id, amount) VALUES
      (50, 30, 4503599627370496), (50, 11, -4503599627370496),
      (51, 30, 4503599627370496), (51, 12, -4503599627370496),
      (52, 31, 4611686018427387904), (52, 31, 4611686018427387904),
      (52, 13, -4611686018427387904), (52, 14, -4611686018427387904),
      (20, 30, 90), (20, 11, -100);
  )SQL");
  json found = issues();
  std::vector<std::string> seen;
  for (const auto& issue : found)
    seen.push_back(issue["kind"].get<std::string>() + " " + issue["transactionId"].dump() + " " +
                   issue["account"].dump() + " " + issue["amount"].dump());
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "out_of_range 50 \"Checking\" 4503599627370496",
                      "out_of_range 52 null 4611686018427387904",
                      "out_of_range 52 \"Advertising\" -4611686018427387904",
                      "out_of_range 52 \"Cost of Goods Sold\" -4611686018427387904",
                      "out_of_range 52 \"Vault\" 4611686018427387904",
                      "unbalanced 20 null -10",
                  }))
      << found.dump(1);
}

TEST_F(BooksCheck, RunsThroughTheCommandOnReadOnlyBooks) {
  testing_support::TestApp app;
  auto answer = testing_support::call_command(*app, "check_books");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->value, "No company file is open.");

  company.exec(kDamage);
  app->current_company.set(company.open_company(/*read_only=*/true, /*view_only=*/true));
  answer = testing_support::call_command(*app, "check_books");
  ASSERT_TRUE(answer && answer->ok) << (answer ? answer->value.dump() : "");
  EXPECT_EQ(answer->value.size(), 6u);
  EXPECT_EQ(company.number("SELECT COUNT(*) FROM sync_sets"), 0);
}

}  // namespace
}  // namespace books_check
