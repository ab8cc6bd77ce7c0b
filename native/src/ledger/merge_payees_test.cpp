// Merging payees: everything of the merged payee moves to the kept one, which
// takes over the roles and details it lacks; one merges audit row is written;
// refusals and failures leave the books as they were.
#include "ledger/merge_payees.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "app_state/app_state.hpp"
#include "testing/company_fixture.hpp"
#include "testing/test_app.hpp"

namespace ledger {
namespace {

using json = nlohmann::ordered_json;

// Each test starts with payee 5, the one to keep, and payee 12, the one to merge away.
// Transactions 1 to 3 belong to 12 and transaction 4 already belongs to 5, so 3 is the number
// moved and 4 the total afterwards.
class MergePayees : public ::testing::Test {
 protected:
  void SetUp() override {
    // Payee 5 has a phone but no email and payee 12 has both, so one merge shows a detail kept and
    // a detail taken over. The time entry names 12 as person and as customer because those columns
    // are updated by separate statements. The second template is not JSON, and json_extract would
    // raise an error on it without the json_valid guard.
    company.exec(
        "UPDATE company SET user_name = 'Robin';"
        "INSERT INTO payees (id, name, is_customer, is_vendor, email, phone, tax_exempt) VALUES"
        " (5, 'Acme', 1, 0, NULL, '555-0100', 1), (12, 'ACME Inc', 0, 1, 'ap@acme.test', '555-0199', 0);"
        "INSERT INTO transactions (id, date, kind, payee_id) VALUES (1, '2025-01-02', 'expense', 12),"
        " (2, '2025-01-03', 'expense', 12), (3, '2025-01-04', 'bill', 12), (4, '2025-01-05', 'invoice', 5);"
        "INSERT INTO payee_notes (id, payee_id, body) VALUES (1, 12, 'Call first');"
        "INSERT INTO payee_attachments (id, payee_id, file_name, stored_name, size) VALUES (1, 12, 'w9.pdf', 'x', 10);"
        "INSERT INTO payee_contacts (id, payee_id, name) VALUES (1, 12, 'Pat');"
        "INSERT INTO bank_rules (id, name, match_text, payee_id) VALUES (1, 'r', 'acme', 12);"
        "INSERT INTO estimates (id, number, payee_id, date, splits) VALUES (1, 'E-1001', 12, '2025-01-01', '[]');"
        "INSERT INTO time_entries (id, date, person_id, customer_id, minutes, billable) VALUES"
        " (1, '2025-01-01', 12, 12, 30, 1);"
        "INSERT INTO recurring (id, name, kind, template, frequency, start_date, next_date) VALUES"
        " (1, 'a', 'expense', '{\"payeeId\":12,\"splits\":[{\"payeeId\":12}]}', 'monthly', '2025-01-01', '2025-02-01'),"
        " (2, 'b', 'expense', 'not json', 'monthly', '2025-01-01', '2025-02-01');");
    // Commands reach the company through the app, so this has to happen before the first merge.
    app->current_company.set(company.open_company());
  }

  // Calls the command by name, so reading the arguments and wrapping the work in a write are
  // exercised along with the SQL. A missing answer fails the test and becomes a failed Answer,
  // which lets callers read ok and value directly.
  app_state::Answer merge(std::int64_t from, std::int64_t into) {
    auto answer = testing_support::call_command(*app, "merge_payees", {{"fromId", from}, {"intoId", into}});
    EXPECT_TRUE(answer);
    return answer.value_or(app_state::Answer::failure("no answer"));
  }

  // `what` is placed right after FROM, so it holds a table name and, where needed, a WHERE clause.
  std::int64_t count(const std::string& what) { return company.number("SELECT COUNT(*) FROM " + what); }

  testing_support::TestCompany company;
  testing_support::TestApp app;
};

TEST_F(MergePayees, MovesEverythingAndRecordsTheMerge) {
  auto answer = merge(12, 5);
  ASSERT_TRUE(answer.ok) << answer.value;
  // Only rows changed in transactions are counted: three moved, the fourth was payee 5's already,
  // and notes, rules and the like don't add to it.
  EXPECT_EQ(answer.value, json(3));

  EXPECT_EQ(count("payees WHERE id = 12"), 0);
  EXPECT_EQ(count("transactions WHERE payee_id = 5"), 4);
  // Each of these tables was seeded with a single row for payee 12. The time entry is counted only
  // if both of its payee columns changed.
  for (const char* where :
       {"payee_notes WHERE payee_id = 5", "payee_attachments WHERE payee_id = 5",
        "payee_contacts WHERE payee_id = 5", "bank_rules WHERE payee_id = 5", "estimates WHERE payee_id = 5",
        "time_entries WHERE person_id = 5 AND customer_id = 5"})
    EXPECT_EQ(count(where), 1) << where;
  // Only the template's own payee is rewritten.
  EXPECT_EQ(company.text("SELECT template FROM recurring WHERE id = 1"),
            R"({"payeeId":5,"splits":[{"payeeId":12}]})");
  // json_valid gives 0 here, so the CASE yields NULL, the comparison with 12 isn't true and the
  // row is passed over.
  EXPECT_EQ(company.text("SELECT template FROM recurring WHERE id = 2"), "not json");

  // Both roles; own phone and name and tax settings kept; the missing email taken over.
  EXPECT_EQ(company.text("SELECT name || '|' || is_customer || is_vendor || '|' || email || '|' || phone || "
                         "'|' || tax_exempt FROM payees WHERE id = 5"),
            "Acme|11|ap@acme.test|555-0100|1");

  EXPECT_EQ(count("audit_log WHERE table_name = 'merges'"), 1);
  // COALESCE is needed because one NULL in a || chain makes the whole text NULL. The audit insert
  // sets none of these three columns, hence three times none.
  EXPECT_EQ(company.text("SELECT user_name || '|' || action || '|' || new_values || '|' || "
                         "COALESCE(row_id, 'none') || COALESCE(txn_id, 'none') || COALESCE(old_values, "
                         "'none') FROM audit_log WHERE table_name = 'merges'"),
            R"(Robin|insert|{"table":"payees","from_id":12,"into_id":5,"into_name":"Acme"}|nonenonenone)");
}

TEST_F(MergePayees, PayrollDetailsMoveOnlyToAPayeeWithoutAny) {
  // Payees 20 and 21 both have payroll rows and 22 has none, so the NOT EXISTS condition is seen
  // holding rows back first and letting them move second.
  company.exec(
      "INSERT INTO payees (id, name, is_employee) VALUES (20, 'Sam', 1), (21, 'Sam B', 1), (22, 'Kim', 0);"
      "INSERT INTO employees (payee_id, first_name) VALUES (20, 'Sam'), (21, 'Samuel');"
      "INSERT INTO employee_pay_items (id, payee_id, kind, name) VALUES (1, 20, 'hourly', 'Kept'),"
      " (2, 21, 'hourly', 'Merged'), (3, 21, 'bonus', 'Merged bonus');");
  // Both have pay items: the kept employee's stay, the merged one's go with it.
  ASSERT_TRUE(merge(21, 20).ok);
  EXPECT_EQ(company.text("SELECT group_concat(name) FROM employee_pay_items"), "Kept");
  EXPECT_EQ(company.text("SELECT group_concat(first_name) FROM employees"), "Sam");
  // A kept payee without payroll details takes them over.
  ASSERT_TRUE(merge(20, 22).ok);
  EXPECT_EQ(count("employee_pay_items WHERE payee_id = 22"), 1);
  EXPECT_EQ(count("employees WHERE payee_id = 22"), 1);
  // Kim starts with is_employee 0, and MAX(0, 1) makes it 1 when the details are taken over.
  EXPECT_EQ(company.number("SELECT is_employee FROM payees WHERE id = 22"), 1);
}

TEST_F(MergePayees, RefusalsAndFailuresLeaveTheBooksAsTheyWere) {
  struct Case {
    std::int64_t from, into;
    std::string text;
  };
  // A project of the merged payee isn't moved, so its delete fails on the
  // foreign key and the whole merge is undone.
  company.exec("INSERT INTO projects (id, customer_id, name) VALUES (1, 12, 'Roof')");
  // The cases fail at different steps: equal ids before a write starts, a missing payee on either
  // side when the pair counts 1 instead of 2, and the last one after the updates have already run.
  const Case cases[] = {
      {12, 12, kSamePayeeText},
      {12, 99, kPayeeGoneText},
      {99, 5, kPayeeGoneText},
      {12, 5, "That names an account, contact or other record that doesn't exist."},
  };
  for (const auto& c : cases) {
    auto answer = merge(c.from, c.into);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, c.text) << c.from << " into " << c.into;
    // After the last case this also proves the rollback, since the transactions and notes had been
    // moved to payee 5 by the time the delete failed.
    EXPECT_EQ(count("payees WHERE id IN (5, 12)"), 2);
    EXPECT_EQ(count("transactions WHERE payee_id = 12"), 3);
    EXPECT_EQ(count("payee_notes WHERE payee_id = 12"), 1);
    EXPECT_EQ(count("audit_log WHERE table_name = 'merges'"), 0);
    EXPECT_EQ(count("sync_sets"), 0);
  }
  // This replaces the company set in SetUp. The project row is still there, so getting the role
  // text and not the foreign key one shows that the role is checked before the merge runs.
  app->current_company.set(company.open_company(/*read_only=*/false, /*view_only=*/true));
  EXPECT_EQ(merge(12, 5).value,
            "You can view this company's books but not change them: your role is View only. The owner "
            "or an admin can change it in Settings → People.");
}

}  // namespace
}  // namespace ledger
