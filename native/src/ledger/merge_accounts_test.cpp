// Merging accounts: every reference moves to the kept account, budgets add up,
// templates are rewritten, one merges audit row is written, and every refusal
// leaves the books exactly as they were.
#include "ledger/merge_accounts.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "app_state/app_state.hpp"
#include "testing/company_fixture.hpp"
#include "testing/test_app.hpp"

namespace ledger {
namespace {

using json = nlohmann::ordered_json;

// Each row replaces 7 by 3 and checks both the answer and the resulting text.
TEST(MergeAccountsTemplate, RewritesOnlyIntegerAccountMembers) {
  struct Case {
    const char* before;
    const char* after;
    bool changed;
  };
  // The rows cover a matching and a different id, a key that isn't an account's, an id written as
  // text, other key spellings inside nested arrays, a floating value beside a nested match, and a
  // bare 7 without a key.
  const Case cases[] = {
      {R"({"splits":[{"accountId":7,"amount":5},{"accountId":9}]})",
       R"({"splits":[{"accountId":3,"amount":5},{"accountId":9}]})", true},
      {R"({"payeeId":7})", R"({"payeeId":7})", false},
      {R"({"accountId":"7"})", R"({"accountId":"7"})", false},
      {R"({"DepositAccount":7,"lines":[[{"account_id":7}]]})",
       R"({"DepositAccount":3,"lines":[[{"account_id":3}]]})", true},
      {R"({"accountId":7.5,"account":{"accountId":7}})", R"({"accountId":7.5,"account":{"accountId":3}})",
       true},
      {R"([7,{"x":7}])", R"([7,{"x":7}])", false},
  };
  for (const auto& c : cases) {
    json value = json::parse(c.before);
    EXPECT_EQ(rewrite_template_accounts(value, 7, 3), c.changed) << c.before;
    // Comparing text also checks that the order of the members survives the rewrite.
    EXPECT_EQ(value.dump(), c.after) << c.before;
  }
}

// Gives each test a fresh company with a small set of accounts and lines, and runs the merge
// through the command rather than by calling the function.
class MergeAccounts : public ::testing::Test {
 protected:
  // Accounts 3, 11 and 14 are not inserted here; they come with the company. Account 31 has two
  // lines, dated 2025-02-01 and 2025-03-01, account 30 has one, and 32, 33 and 34 have none.
  // Account 30 starts inactive and without institution or credit limit, so a merge from 31 has
  // something to fill in.
  void SetUp() override {
    company.exec(
        "UPDATE company SET user_name = 'Robin';"
        "INSERT INTO accounts (id, code, name, type, subtype, institution, credit_limit, is_active) "
        "VALUES (30, '1000', 'Checking', 'asset', 'bank', NULL, NULL, 0),"
        " (31, '1001', 'Checking 2', 'asset', 'bank', 'First Bank', 500, 1),"
        " (32, '1400', 'Prepaid', 'asset', NULL, NULL, NULL, 1),"
        " (33, '1101', 'Receivable 2', 'asset', 'receivable', NULL, NULL, 1),"
        " (34, '1102', 'Child', 'asset', NULL, NULL, NULL, 1);"
        "UPDATE accounts SET parent_id = 31 WHERE id = 34;"
        "INSERT INTO transactions (id, date, kind) VALUES (1, '2025-02-01', 'deposit'),"
        " (2, '2025-03-01', 'expense'), (3, '2025-01-15', 'deposit');"
        "INSERT INTO splits (id, transaction_id, account_id, amount) VALUES"
        " (1, 1, 31, 1000), (2, 1, 11, -1000), (3, 2, 31, -400), (4, 2, 14, 400),"
        " (5, 3, 30, 200), (6, 3, 11, -200);");
    // Opened after the rows are in place, so the command works on the finished books.
    app->current_company.set(company.open_company());
  }

  // A function that returns a value can't use the ASSERT macros, so a missing answer is reported
  // with EXPECT and replaced by a failure that callers can still inspect.
  app_state::Answer merge(std::int64_t from, std::int64_t into) {
    auto answer = testing_support::call_command(*app, "merge_accounts", {{"fromId", from}, {"intoId", into}});
    EXPECT_TRUE(answer);
    return answer.value_or(app_state::Answer::failure("no answer"));
  }

  // Takes a table name with an optional WHERE clause, pasted in as SQL.
  std::int64_t count(const std::string& what) { return company.number("SELECT COUNT(*) FROM " + what); }

  testing_support::TestCompany company;
  testing_support::TestApp app;
};

// Puts a reference to account 31 in each table the merge repoints, then checks them one by one
// after merging it into 30.
TEST_F(MergeAccounts, MovesEveryReferenceAndRecordsTheMerge) {
  company.exec(
      "INSERT INTO bank_imports (id, account_id, file_name) VALUES (1, 31, 'march.csv');"
      "INSERT INTO bank_lines (id, account_id, external_id, date, amount, description, import_id) VALUES"
      " (1, 31, 'csv:a', '2025-03-01', -400, 'Shop', 1), (2, 31, 'csv:dup', '2025-03-02', 5, 'Dup', 1),"
      " (3, 30, 'csv:dup', '2025-03-02', 5, 'Dup', NULL);"
      "INSERT INTO bank_line_matches (bank_line_id, transaction_id) VALUES (2, 2);"
      "INSERT INTO reconciliations (id, account_id, statement_date, statement_balance) VALUES (1, 31, "
      "'2025-03-31', 600);"
      "INSERT INTO bank_rules (id, name, account_id, match_text, category_id) VALUES (1, 'r', 31, 'x', 14);"
      "INSERT INTO payees (id, name, default_account_id) VALUES (1, 'Ann', 31);"
      "INSERT INTO scheduled_payments (id, bill_id, pay_from_account_id, pay_date, amount) VALUES "
      "(1, 2, 31, '2025-04-01', 100);"
      "INSERT INTO products (id, name, income_account_id) VALUES (1, 'Widget', 31);"
      "INSERT INTO tax_rates (id, name, rate_ppm, account_id) VALUES (1, 'State', 50000, 31);"
      "INSERT INTO budgets (id, name, start_month) VALUES (1, 'Plan', '2025-01');"
      "INSERT INTO budget_lines (budget_id, account_id, month, amount) VALUES"
      " (1, 31, '2025-01', 10000), (1, 30, '2025-01', 5000), (1, 31, '2025-02', 700);"
      "INSERT INTO recurring (id, name, kind, template, frequency, start_date, next_date) VALUES"
      " (1, 'a', 'expense', '{\"splits\":[{\"accountId\":31},{\"accountId\":14}]}', 'monthly', "
      "'2025-01-01', '2025-05-01'),"
      " (2, 'b', 'expense', '{\"payeeId\":31,\"accountId\":\"31\"}', 'monthly', '2025-01-01', '2025-05-01'),"
      " (3, 'c', 'expense', 'not json', 'monthly', '2025-01-01', '2025-05-01');");

  auto answer = merge(31, 30);
  ASSERT_TRUE(answer.ok) << answer.value;
  EXPECT_EQ(answer.value, json(2));  // the merged account's two lines

  EXPECT_EQ(count("accounts WHERE id = 31"), 0);
  // The two moved lines and the one account 30 already had.
  EXPECT_EQ(count("splits WHERE account_id = 30"), 3);
  // The line already on the kept account wins; the duplicate goes with its match.
  EXPECT_EQ(company.text("SELECT group_concat(id) FROM (SELECT id FROM bank_lines WHERE account_id = 30 ORDER BY id)"),
            "1,3");
  EXPECT_EQ(count("bank_line_matches"), 0);
  // January is on both accounts and adds up, 10000 + 5000 = 15000; February is only on the merged
  // one and moves as 700.
  EXPECT_EQ(company.text("SELECT group_concat(month || ':' || amount, ' ') FROM (SELECT * FROM "
                         "budget_lines WHERE account_id = 30 ORDER BY month)"),
            "2025-01:15000 2025-02:700");
  // Each table holds a single row that pointed at 31, so exactly one must be found under 30. The
  // bank rule's category, 14, must come through unchanged.
  for (const char* where :
       {"bank_imports WHERE account_id = 30", "reconciliations WHERE account_id = 30",
        "bank_rules WHERE account_id = 30 AND category_id = 14", "scheduled_payments WHERE pay_from_account_id = 30",
        "payees WHERE default_account_id = 30", "products WHERE income_account_id = 30",
        "tax_rates WHERE account_id = 30", "accounts WHERE parent_id = 30"})
    EXPECT_EQ(count(where), 1) << where;

  EXPECT_EQ(company.text("SELECT template FROM recurring WHERE id = 1"),
            R"({"splits":[{"accountId":30},{"accountId":14}]})");
  // Both values hold the number 31, but `payeeId` is not an account key and "31" is text, so the
  // template stays as it was.
  EXPECT_EQ(company.text("SELECT template FROM recurring WHERE id = 2"), R"({"payeeId":31,"accountId":"31"})");
  // A template that doesn't parse is passed over without failing the merge.
  EXPECT_EQ(company.text("SELECT template FROM recurring WHERE id = 3"), "not json");

  // The kept account fills what it lacks and keeps what it has.
  EXPECT_EQ(company.text("SELECT name || '|' || code || '|' || institution || '|' || credit_limit || '|' || "
                         "is_active FROM accounts WHERE id = 30"),
            "Checking|1000|First Bank|500|1");

  EXPECT_EQ(count("audit_log WHERE table_name = 'merges'"), 1);
  // `row_id` and `old_values` are null in this row. Joining null to text gives null in SQL, so
  // COALESCE stands in a word for each.
  EXPECT_EQ(company.text("SELECT user_name || '|' || action || '|' || new_values || '|' || "
                         "COALESCE(row_id, 'none') || '|' || COALESCE(old_values, 'none') FROM audit_log "
                         "WHERE table_name = 'merges'"),
            R"(Robin|insert|{"table":"accounts","from_id":31,"into_id":30,"into_name":"Checking"}|none|none)");
  // A merge that went through leaves the sync wake pending; the refusals below must not.
  EXPECT_TRUE(app->sync_wake.pending());
}

// The closing date lies after every line in the fixture, so a merge that moved even one of them
// would be refused.
TEST_F(MergeAccounts, AccountWithoutLinesAnswersZeroAndSkipsTheClosingDate) {
  company.exec("INSERT INTO settings (key, value) VALUES ('closing_date', '2025-12-31')");
  // Neither account has lines: the earliest date comes back null and the closing date isn't
  // consulted.
  auto answer = merge(32, 34);
  ASSERT_TRUE(answer.ok) << answer.value;
  EXPECT_EQ(answer.value, json(0));
  // The kept account's own closed lines don't matter: only moved lines do.
  answer = merge(34, 31);
  // Account 31's lines from February and March 2025 are in the closed period, yet they stay where
  // they are and don't block the merge.
  ASSERT_TRUE(answer.ok) << answer.value;
  EXPECT_EQ(count("accounts WHERE id IN (32, 34)"), 0);
}

TEST_F(MergeAccounts, ReceivableOrPayableMergesOnlyWithItsOwnKind) {
  // A bank account may go into a plain asset account, and receivable into receivable.
  ASSERT_TRUE(merge(30, 32).ok);
  // Account 3 is the receivable account the company comes with, so both subtypes are equal.
  auto answer = merge(33, 3);
  ASSERT_TRUE(answer.ok) << answer.value;
  EXPECT_EQ(count("accounts WHERE subtype = 'receivable'"), 1);
}

// Runs one merge for each refusal and checks that accounts, lines, audit log and sync sets are
// untouched.
TEST_F(MergeAccounts, RefusalsLeaveTheBooksAsTheyWere) {
  // Both 30 and 31 are reconciled for the whole table of cases; rows meant to show another refusal
  // are stopped by an earlier check.
  company.exec(
      "INSERT INTO reconciliations (account_id, statement_date, statement_balance) VALUES"
      " (30, '2025-01-31', 200), (31, '2025-03-31', 600)");
  struct Case {
    std::int64_t from, into;
    const char* closing_date;
    std::string text;
  };
  // The rows follow the order of the checks except for the last. There the closing date equals the
  // date of account 31's first line, 2025-02-01, which shows that the closing day itself is
  // closed.
  const Case cases[] = {
      {31, 31, nullptr, kSameAccountText},
      {31, 999, nullptr, kAccountGoneText},
      {31, 14, nullptr, kDifferentTypesText},
      {33, 32, nullptr, kDifferentSubledgerText},  // receivable into a plain asset
      {31, 3, nullptr, kDifferentSubledgerText},   // bank into receivable
      {31, 30, nullptr, kBothReconciledText},
      {31, 32, "2025-02-01",
       "The books are closed through 02/01/2025. To change anything dated on or before then, move the "
       "closing date in Company settings first."},
  };
  for (const auto& c : cases) {
    // Clears the closing date of the row before, so it can't decide this one.
    company.exec("DELETE FROM settings");
    if (c.closing_date)
      company.exec(std::string("INSERT INTO settings (key, value) VALUES ('closing_date', '") +
                   c.closing_date + "')");
    // Counted after the settings change, so a difference can come only from the merge.
    const std::int64_t audit_rows = count("audit_log");
    auto answer = merge(c.from, c.into);
    EXPECT_FALSE(answer.ok) << c.from << " into " << c.into;
    EXPECT_EQ(answer.value, c.text) << c.from << " into " << c.into;
    EXPECT_EQ(count("accounts WHERE id BETWEEN 30 AND 34"), 5);
    // Account 31's two lines must still be there, also after the refusals that come from inside
    // the write.
    EXPECT_EQ(count("splits WHERE account_id = 31"), 2);
    EXPECT_EQ(count("audit_log"), audit_rows);
    EXPECT_EQ(count("sync_sets"), 0);
  }
  // None of the refused merges may have asked for a sync.
  EXPECT_FALSE(app->sync_wake.pending());

  // The last row's closing date is still set and would refuse this merge too. The read-only text
  // comes back instead because the command asks for the write pool before it looks at the
  // accounts.
  app->current_company.set(company.open_company(/*read_only=*/true));
  EXPECT_EQ(merge(31, 32).value, "These books are open read-only, so nothing can be changed here.");
}

TEST_F(MergeAccounts, ReferenceThatCannotMoveRollsBackTheWholeMerge) {
  // A voided transaction's void account is not moved; the delete then fails
  // on the foreign key and nothing of the merge stays.
  company.exec("UPDATE transactions SET voided_at = '2025-03-05', void_account_id = 31 WHERE id = 2");
  // The merge passes its checks and moves the lines before the delete fails, so this covers
  // undoing work already done, unlike the refusals above.
  auto answer = merge(31, 30);
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value, "That names an account, contact or other record that doesn't exist.");
  // Both lines had been moved to 30 by then; finding them on 31 shows that the update was taken
  // back.
  EXPECT_EQ(count("splits WHERE account_id = 31"), 2);
  EXPECT_EQ(count("accounts WHERE id = 31"), 1);
  // The audit row is inserted just before the delete, so it must vanish with the rest.
  EXPECT_EQ(count("audit_log WHERE table_name = 'merges'"), 0);
}

}  // namespace
}  // namespace ledger
