// Numbering printed checks: every check of a call is numbered and leaves the
// queue, or, at the first refusal, none is.
#include "ledger/checks.hpp"

#include "testing/ledger_test_support.hpp"

namespace ledger {
namespace {

using namespace ledger_testing;

// Sets up one queued transaction of each kind that prints as a check, plus a queued deposit, which
// doesn't. The tests compare state() before and after a call to see both the references and the
// queue.
class NumberChecks : public LedgerCompany {
 protected:
  void SetUp() override {
    LedgerCompany::SetUp();
    expense = queued(txn("expense", "2025-04-02", json::array({line(kChecking, -100), line(kSupplies, 100)})));
    // The bill being paid is saved too, but it is neither queued nor numbered, so state() leaves
    // it out.
    json pay = bill_payment(300, json::array({apply(bill(300), 300)}));
    payment = queued(pay);
    json pay_eve = txn("paycheck", "2025-04-03", json::array({line(kSupplies, 500), line(kChecking, -500)}));
    pay_eve["payeeId"] = kEve;
    paycheck = queued(pay_eve);
    // A deposit can't come into the queue by its kind; it is put there to show that the kind
    // itself is checked.
    json money_in = txn("deposit", "2025-04-04", json::array({line(kChecking, 100), line(kSales, -100)}));
    deposit = queued(money_in);
  }

  // Saves and queues the transaction, as its form does with Print later on.
  std::int64_t queued(const json& input) {
    const auto id = saved(input);
    company.exec("INSERT INTO checks_to_print (transaction_id) VALUES (" + std::to_string(id) + ")");
    return id;
  }

  // Folds both outcomes into one string: "null" for success with a null answer, otherwise the
  // refusal text, so a test needs one comparison.
  std::string number(json checks) {
    auto answer = call("number_checks", {{"checks", std::move(checks)}});
    if (answer.ok) return answer.value.is_null() ? "null" : answer.value.dump();
    return answer.value.get<std::string>();
  }

  // Each transaction's reference ("-" for none) and whether it waits to print.
  std::string state() {
    // Takes in transactions that are queued or have a reference, in id order, and puts "*" after
    // the queued ones. An unnumbered queued check reads "-*", and one numbered 1001 and off the
    // queue reads "1001".
    return company.text(
        "SELECT group_concat(IFNULL(reference, '-') || (CASE WHEN q.transaction_id IS NULL THEN '' ELSE '*' END), ' ') "
        "FROM (SELECT id, reference FROM transactions WHERE id IN (SELECT transaction_id FROM checks_to_print) "
        "OR reference IS NOT NULL ORDER BY id) t LEFT JOIN checks_to_print q ON q.transaction_id = t.id");
  }

  static json check(std::int64_t id, const std::string& number) { return {{"id", id}, {"number", number}}; }

  std::int64_t expense = 0, payment = 0, paycheck = 0, deposit = 0;
};

TEST_F(NumberChecks, NumbersEachKindPrintedAsACheckAndEmptiesTheQueue) {
  // In saving order: expense, payment, paycheck, deposit.
  EXPECT_EQ(state(), "-* -* -* -*");
  EXPECT_EQ(number(json::array({check(expense, " 1001\t"), check(payment, "\u00a01002\u3000"),
                                check(paycheck, "1003")})),
            "null");
  // Trimmed of Unicode white space too, as the page trims.
  EXPECT_EQ(state(), "1001 1002 1003 -*");
  // An empty list runs no check and still succeeds.
  EXPECT_EQ(number(json::array()), "null");
}

TEST_F(NumberChecks, ARefusalNumbersNothing) {
  // One check already has a number, so the state to be kept is "-* 77* -* -*" and a lost or
  // overwritten reference would show.
  company.exec("UPDATE transactions SET reference = '77' WHERE id = " + std::to_string(payment));
  const std::string before = state();
  struct Case {
    json checks;
    std::string refusal;
  };
  // The first four cases fail inside the write, after check 1001 was accepted. The last three fail
  // while the arguments are read, before a write opens.
  const Case cases[] = {
      // The first check is numbered in the write before the second is refused.
      {json::array({check(expense, "1001"), check(payment, "   ")}), kCheckNeedsNumberText},
      {json::array({check(expense, "1001"), check(payment, "\u2003")}), kCheckNeedsNumberText},
      {json::array({check(expense, "1001"), check(999999, "1002")}), kCheckGoneText},
      {json::array({check(expense, "1001"), check(deposit, "1002")}), kNotACheckText},
      {json::array({check(expense, "1001"), {{"id", payment}}}),
       "invalid args `checks` for command `number_checks`: missing field `number`"},
      {json::array({{{"id", "1"}, {"number", "1001"}}}),
       "invalid args `checks` for command `number_checks`: invalid type: string \"1\", expected i64"},
      {json::array({check(expense, "1001"), 5}),
       "invalid args `checks` for command `number_checks`: invalid type: integer `5`, expected struct CheckNumber"},
  };
  // The state is compared after each case, so a leftover from one refusal can't hide behind the
  // next.
  for (const auto& c : cases) {
    EXPECT_EQ(number(c.checks), c.refusal) << c.checks.dump();
    EXPECT_EQ(state(), before) << c.checks.dump();
  }
}

TEST_F(NumberChecks, AClosedPeriodKeepsNumbersButTakesTheirConfirmation) {
  // The expense is dated 2025-04-02, inside the period closed through 2025-04-30.
  company.exec("UPDATE transactions SET reference = '0500' WHERE id = " + std::to_string(expense) +
               "; INSERT INTO settings (key, value) VALUES ('closing_date', '2025-04-30')");
  EXPECT_EQ(number(json::array({check(expense, "0501")})),
            "The books are closed through 04/30/2025. To change anything dated on or before then, move the closing "
            "date in Company settings first.");
  // The refused call must leave both the old number and the queue row.
  EXPECT_EQ(company.text("SELECT reference FROM transactions WHERE id = " + std::to_string(expense)), "0500");
  EXPECT_EQ(count("checks_to_print WHERE transaction_id = " + std::to_string(expense)), 1);

  // The number it has, confirmed again: only the queue changes.
  EXPECT_EQ(number(json::array({check(expense, " 0500 ")})), "null");
  EXPECT_EQ(company.text("SELECT reference FROM transactions WHERE id = " + std::to_string(expense)), "0500");
  EXPECT_EQ(count("checks_to_print WHERE transaction_id = " + std::to_string(expense)), 0);
}

}  // namespace
}  // namespace ledger
