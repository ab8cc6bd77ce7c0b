// The commands that change saved transactions: the closed period, deleting,
// voiding (with the stock it moved and the bill payments it covered),
// re-dating, replacing several transactions and turning an expense into a
// bill.
#include "ledger/commands.hpp"

#include "ledger/closing.hpp"
#include "ledger/test_support.hpp"

namespace ledger {
namespace {

using namespace ledger_testing;

class LedgerCommands : public LedgerCompany {
 protected:
  // Boils an answer down to one string, so a test can compare success and refusal in the same way.
  // A success gives "done" and drops the returned value; tests that need an id or a count use
  // call() directly. On a refusal the value must be a JSON string, because get<std::string>()
  // throws on any other type.
  std::string failure(const std::string& command, json args) {
    auto answer = call(command, std::move(args));
    return answer.ok ? "done" : answer.value.get<std::string>();
  }
  std::string id_text(std::int64_t id) { return std::to_string(id); }
};

// The sentence carries the closing date as month/day/year, so it matches only while the setting
// holds 2025-03-31.
constexpr const char* kClosedText =
    "The books are closed through 03/31/2025. To change anything dated on or before then, move the closing date "
    "in Company settings first.";

TEST(LedgerDates, CalendarDatesOnly) {
  // Both February 29 dates fall in leap years: 2024 divides by 4, and 2000 divides by 400.
  for (const char* date : {"2025-01-31", "2024-02-29", "2000-02-29", "2025-12-31"})
    EXPECT_TRUE(is_calendar_date(date)) << date;
  // The refused dates cover two kinds of mistake. Some have the right shape but name no real day,
  // such as 1900-02-29, since 1900 divides by 100 but not by 400. Others have the wrong shape:
  // missing padding, trailing text, slashes, or full-width digits that only look like 2025.
  for (const char* date : {"2025-13-45", "2025-02-29", "1900-02-29", "2025-04-31", "2025-00-10", "2025-1-5", "",
                           "2025-01-01T", "2025/01/01", "２０２５-01-01"})
    EXPECT_FALSE(is_calendar_date(date)) << date;
}

TEST_F(LedgerCommands, ClosedPeriodRefusesEveryChange) {
  const auto march = saved(txn("expense", "2025-03-31", json::array({line(kChecking, -100), line(kSupplies, 100)})));
  const auto april = saved(txn("expense", "2025-04-01", json::array({line(kChecking, -100), line(kSupplies, 100)})));
  // The closing date is set after both saves, because the March expense could not be saved once
  // its period is closed.
  company.exec("INSERT INTO settings (key, value) VALUES ('closing_date', '2025-03-31')");
  json march_again = txn("expense", "2025-03-31", json::array({line(kChecking, -50), line(kSupplies, 50)}));
  EXPECT_EQ(refusal(march_again), kClosedText);
  // Passing an id as the second argument makes this an edit of the saved March expense instead of
  // a new one.
  EXPECT_EQ(refusal(march_again, march), kClosedText);
  json into_march = march_again;
  into_march["date"] = "2025-04-02";
  EXPECT_EQ(refusal(into_march, march), kClosedText);  // leaving the closed period
  // April 1 is the first open day. The closing date itself counts as closed, as the refusals for
  // March 31 above show.
  into_march["date"] = "2025-04-01";
  EXPECT_EQ(refusal(into_march), "saved");
  EXPECT_EQ(failure("delete_transaction", {{"id", march}}), kClosedText);
  EXPECT_EQ(failure("void_transaction", {{"id", march}}), kClosedText);
  // Re-dating is checked in both directions: an open transaction can't move into the closed
  // period, and a closed one can't move out of it.
  EXPECT_EQ(failure("change_transaction_dates", {{"ids", {april}}, {"date", "2025-03-01"}}), kClosedText);
  EXPECT_EQ(failure("change_transaction_dates", {{"ids", {march}}, {"date", "2025-05-01"}}), kClosedText);
  // The three are the March and April expenses and the new one dated April 1. The refused saves
  // added nothing, and the refused deletion removed nothing.
  EXPECT_EQ(count("transactions"), 3);

  company.exec("UPDATE settings SET value = '' WHERE key = 'closing_date'");
  EXPECT_EQ(refusal(march_again), "saved");
}

TEST_F(LedgerCommands, DeletingRefusesAppliedAndReconciledTransactions) {
  const auto inv = invoice(kAnn, "1001", 100);
  const auto paid = saved(payment(kAnn, 100, json::array({apply(inv, 100)})));
  EXPECT_EQ(failure("delete_transaction", {{"id", inv}}),
            "This invoice has payments, credits, or refunds applied to it. Delete or change those first.");
  // The order matters here. Deleting the payment takes its application to the invoice along, and
  // only then can the invoice be deleted.
  EXPECT_EQ(failure("delete_transaction", {{"id", paid}}), "done");
  EXPECT_EQ(failure("delete_transaction", {{"id", inv}}), "done");
  EXPECT_EQ(failure("delete_transaction", {{"id", inv}}), "Transaction #" + id_text(inv) + " no longer exists.");

  // The two expenses use different amounts so that the update below, which looks for amount =
  // -100, marks the first one's Checking line and leaves the second one free to be deleted.
  const auto expense = saved(txn("expense", "2025-01-15", json::array({line(kChecking, -100), line(kSupplies, 100)})));
  const auto other = saved(txn("expense", "2025-01-16", json::array({line(kChecking, -5), line(kSupplies, 5)})));
  company.exec("INSERT INTO reconciliations (id, account_id, statement_date, statement_balance) "
               "VALUES (1, 100, '2025-01-31', 0); UPDATE splits SET reconciliation_id = 1 WHERE amount = -100");
  EXPECT_EQ(failure("delete_transaction", {{"id", expense}}),
            "This transaction was reconciled in Checking on the 2025-01-31 statement. Undo that reconciliation "
            "before deleting it.");

  // A bank line matched to two transactions goes back to review when one goes.
  company.exec("INSERT INTO bank_lines (id, account_id, external_id, date, amount, description, status) "
               "VALUES (1, 100, 'csv:1', '2025-01-16', -105, 'x', 'matched');"
               "INSERT INTO bank_line_matches (bank_line_id, transaction_id) VALUES (1, " + id_text(expense) +
               "), (1, " + id_text(other) + ")");
  // The bank line's -105 is the two Checking lines together, -100 and -5. Deleting the second
  // expense leaves 5 unexplained, so both match rows go, including the one for the expense that
  // stays.
  EXPECT_EQ(failure("delete_transaction", {{"id", other}}), "done");
  EXPECT_EQ(company.text("SELECT status || ':' || IFNULL(transaction_id, '-') FROM bank_lines"), "new:-");
  EXPECT_EQ(count("bank_line_matches"), 0);
}

TEST_F(LedgerCommands, VoidingAPaymentOpensWhatItPaidAndKeepsTheRecord) {
  // Capturing starts before the first write, so that the change sets counted further down exist at
  // all.
  capture_changes();
  const auto bill_a = bill(300);
  const auto bill_b = bill(200);
  company.exec("INSERT INTO scheduled_payments (id, bill_id, pay_from_account_id, pay_date, amount) VALUES (1, " +
               id_text(bill_a) + ", 100, '2025-06-01', 300)");
  json pay = bill_payment(500, json::array({apply(bill_a, 300), apply(bill_b, 200)}));
  pay["reference"] = "1044";
  const auto paid = saved(pay);
  // Saving the bill payment linked the planned payment to it. This is checked first, since
  // otherwise the zero after the void could also mean that no link was ever made.
  EXPECT_EQ(count("scheduled_payments WHERE payment_id IS NOT NULL"), 1);
  // Counted just before the void, so the change sets of the setup don't blur the difference of one
  // expected below.
  const auto sets = count("sync_sets");

  EXPECT_EQ(failure("void_transaction", {{"id", paid}, {"reason", "  lost in the mail "}}), "done");
  // Without applications both bills are open again, and without splits the payment moves no money.
  // The transaction row itself stays as the record.
  EXPECT_EQ(count("payment_applications"), 0);
  EXPECT_EQ(count("splits WHERE transaction_id = " + id_text(paid)), 0);
  // The splits are gone by now, so the account and the amount have to be kept on the transaction
  // itself: account 100 and 500, which is 300 + 200, stored as a positive number. The reason is
  // stored without the spaces around it.
  EXPECT_EQ(company.text("SELECT reference || '|' || void_reason || '|' || void_account_id || '|' || void_amount "
                         "FROM transactions WHERE id = " + id_text(paid)),
            "1044|lost in the mail|100|500");
  EXPECT_EQ(count("transactions WHERE voided_at GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]T*Z'"), 1);
  // The planned payment it covered waits for a payment again.
  EXPECT_EQ(count("scheduled_payments WHERE payment_id IS NOT NULL"), 0);
  // A void is a write like any other: one change set, captured.
  EXPECT_EQ(count("sync_sets"), sets + 1);
  // The highest set id is the void's own set, because nothing was written after it.
  EXPECT_EQ(count("sync_outbox WHERE set_id = (SELECT MAX(id) FROM sync_sets)") > 0, true);

  // A void is final: the payment can be neither voided again nor edited, even with the same
  // content it was first saved with.
  EXPECT_EQ(failure("void_transaction", {{"id", paid}}), "This is already void.");
  EXPECT_EQ(refusal(pay, paid), "This one is void, so it can't be changed. Enter a new one instead.");
  EXPECT_EQ(failure("void_transaction", {{"id", bill_a}}),
            "Only checks and other payments out can be voided. Change or delete this one instead.");
  EXPECT_EQ(failure("void_transaction", {{"id", 4242}}), "That transaction no longer exists.");
}

TEST_F(LedgerCommands, VoidingFindsTheAccountPaidFrom) {
  // The Savings line comes first with 2000, but the void keeps Checking, account 100, with 5000.
  // So neither the first line nor the 7000 total decides what is recorded. A reason made of spaces
  // is stored as null.
  const auto two_banks = saved(txn("expense", "2025-05-01",
                                   json::array({line(kSavings, -2000), line(kChecking, -5000), line(kSupplies, 7000)})));
  EXPECT_EQ(failure("void_transaction", {{"id", two_banks}, {"reason", "   "}}), "done");
  EXPECT_EQ(company.text("SELECT IFNULL(void_reason, 'null') || '|' || void_account_id || '|' || void_amount "
                         "FROM transactions WHERE id = " + id_text(two_banks)),
            "null|100|5000");
  // This expense is credited to the payable account and has no bank or card line. The void still
  // goes through, with no account recorded and the amount of 300 kept.
  const auto through_payable = saved(txn("expense", "2025-05-01", json::array({line(kPayable, -300), line(kSupplies, 300)})));
  EXPECT_EQ(failure("void_transaction", {{"id", through_payable}}), "done");
  EXPECT_EQ(company.text("SELECT IFNULL(void_account_id, 'null') || '|' || void_amount FROM transactions WHERE id = " +
                         id_text(through_payable)),
            "null|300");

  const auto matched = saved(txn("expense", "2025-05-01", json::array({line(kChecking, -10), line(kSupplies, 10)})));
  // The bank line points straight at the expense through transaction_id, without a row in
  // bank_line_matches. That link alone is enough to refuse the void.
  company.exec("INSERT INTO bank_lines (id, account_id, external_id, date, amount, description, status, transaction_id) "
               "VALUES (1, 100, 'csv:1', '2025-05-01', -10, 'x', 'added', " + id_text(matched) + ")");
  EXPECT_EQ(failure("void_transaction", {{"id", matched}}),
            "Your bank shows this payment (it's matched in Banking), so the money left the bank. If it's coming "
            "back, record it as a refund due instead (Help: \"A check that wasn't cashed\").");
}

TEST_F(LedgerCommands, VoidingAPurchaseTakesItsStockOutAndRevaluesLaterSales) {
  company.exec("INSERT INTO settings (key, value) VALUES ('inventory', '1');"
               "INSERT INTO products (id, name, kind) VALUES (1, 'Widget', 'product')");
  // Builds a line that also moves product 1. The quantity is written as a positive number for
  // purchases and for the sale alike, while the amount carries the debit or credit sign.
  auto stocked = [](std::int64_t account, std::int64_t amount, double quantity) {
    json item = line(account, amount);
    item["productId"] = 1;
    item["quantity"] = quantity;
    return item;
  };
  // The two purchases bring in 10 units for 50.00 and 10 for 70.00, so 20 units cost 120.00 and
  // average 6.00. The sale of 15 is then worth 15 × 600 = 9000 cents, negative because the stock
  // leaves.
  const auto first_buy = saved(txn("expense", "2025-05-01", json::array({line(kChecking, -5000), stocked(kInventory, 5000, 10)})));
  json second = txn("bill", "2025-05-02", json::array({line(kPayable, -7000), stocked(kInventory, 7000, 10)}));
  second["payeeId"] = kVic;
  saved(second);
  json sale = txn("invoice", "2025-05-03", json::array({line(kReceivable, 3000), stocked(kSales, -3000, 15)}));
  sale["payeeId"] = kAnn;
  sale["reference"] = "1001";
  const auto sold = saved(sale);
  const std::string sale_value = "SELECT value FROM stock_moves WHERE kind = 'sale'";
  EXPECT_EQ(company.number(sale_value), -9000);  // 15 at the average of 6.00

  EXPECT_EQ(failure("void_transaction", {{"id", first_buy}}), "done");
  EXPECT_EQ(count("stock_moves WHERE transaction_id = " + id_text(first_buy)), 0);
  // With the first purchase void, 10 units at 7.00 stand against a sale of 15. The test asks only
  // that the value changes and does not pin down how the five units short are valued.
  EXPECT_NE(company.number(sale_value), -9000);
  // The sale's cost-of-goods line follows its new value.
  EXPECT_EQ(company.number("SELECT amount FROM splits WHERE stock_cost = 1 AND account_id = 13 AND transaction_id = " +
                           id_text(sold)),
            -company.number(sale_value));
}

TEST_F(LedgerCommands, ChangingDates) {
  const auto a = saved(txn("expense", "2025-05-01", json::array({line(kChecking, -100), line(kSupplies, 100)})));
  const auto b = saved(txn("expense", "2025-05-02", json::array({line(kChecking, -100), line(kSupplies, 100)})));
  // A date with the right shape that does not exist, such as 2025-02-30, gets the same refusal as
  // one that is badly written.
  for (const char* bad : {"2025-13-45", "2025-1-5", "", "2025-02-30"})
    EXPECT_EQ(failure("change_transaction_dates", {{"ids", {a}}, {"date", bad}}), "Choose a date.") << bad;

  auto moved = call("change_transaction_dates", {{"ids", {a, b, a}}, {"date", "2025-06-01"}});
  ASSERT_TRUE(moved.ok) << moved.value;
  EXPECT_EQ(moved.value, 3);  // an id listed twice counts twice
  EXPECT_EQ(count("transactions WHERE date = '2025-06-01'"), 2);
  // An empty list of ids is not an error; it answers 0.
  EXPECT_EQ(call("change_transaction_dates", {{"ids", json::array()}, {"date", "2025-06-01"}}).value, 0);

  json run = txn("paycheck", "2025-05-31", json::array({line(kSupplies, 100), line(kChecking, -100)}));
  run["payeeId"] = kEve;
  const auto paycheck = saved(run);
  // One paycheck in the list refuses the whole request, so the ordinary expense beside it is not
  // moved either.
  EXPECT_EQ(failure("change_transaction_dates", {{"ids", {a, paycheck}}, {"date", "2025-07-01"}}),
            "Some of these are paychecks, whose dates come from their payroll. Change those in Payroll.");
  EXPECT_EQ(failure("change_transaction_dates", {{"ids", {a, 4242}}, {"date", "2025-07-01"}}),
            "Transaction #4242 no longer exists.");
  EXPECT_EQ(count("transactions WHERE date = '2025-07-01'"), 0);  // the first move was undone too
  // Marks just the Checking line of the second expense. One reconciled line is enough to hold the
  // date of its whole transaction.
  company.exec("INSERT INTO reconciliations (id, account_id, statement_date, statement_balance) "
               "VALUES (1, 100, '2025-06-30', 0); UPDATE splits SET reconciliation_id = 1 WHERE transaction_id = " +
               id_text(b) + " AND amount < 0");
  EXPECT_EQ(failure("change_transaction_dates", {{"ids", {b}}, {"date", "2025-07-01"}}),
            "Some of these are reconciled. Undo that reconciliation first to change their dates.");
}

TEST_F(LedgerCommands, ReplacingDeletesFirstAndIsAllOrNothing) {
  const auto old_invoice = invoice(kAnn, "1001", 100);
  json same_number = txn("invoice", "2025-05-03", json::array({line(kReceivable, 120), line(kSales, -120)}));
  same_number["payeeId"] = kAnn;
  same_number["reference"] = "1001";
  json journal = txn("journal", "2025-05-03", json::array({line(kSupplies, 1), line(kChecking, -1)}));
  // One transaction is deleted and two are created, so two remain, and the answer lists an id for
  // both new ones.
  auto replaced = call("replace_transactions", {{"delete", {old_invoice}}, {"create", {same_number, journal}}});
  ASSERT_TRUE(replaced.ok) << replaced.value;
  ASSERT_EQ(replaced.value.size(), 2u);
  EXPECT_EQ(count("transactions"), 2);
  EXPECT_EQ(count("transactions WHERE id = " + id_text(old_invoice)), 0);

  json bad = journal;
  // The lines are now 1 and -2, which add up to the -1 in the message. The bad entry comes last,
  // after a deletion and two good journals, so the unchanged count of two shows that those steps
  // were undone as well.
  bad["splits"][1]["amount"] = -2;
  EXPECT_EQ(failure("replace_transactions", {{"delete", {replaced.value[0]}}, {"create", {journal, journal, bad}}}),
            "Debits and credits are out of balance by -1 cents.");
  EXPECT_EQ(count("transactions"), 2);
  EXPECT_EQ(failure("replace_transactions", {{"delete", json::array()}, {"create", {json::object()}}}),
            "invalid args `create` for command `replace_transactions`: missing field `date`");
  // With nothing to delete or create the command still succeeds, and it answers an empty list
  // rather than null.
  auto empty = call("replace_transactions", {{"delete", json::array()}, {"create", json::array()}});
  EXPECT_EQ(empty.value, json::array());
}

TEST_F(LedgerCommands, ExpenseBecomesABillAndItsPayment) {
  json expense = txn("expense", "2025-05-01", json::array({line(kChecking, -100), line(kSupplies, 100)}));
  expense["payeeId"] = kVic;
  const auto id = saved(expense);
  // The id of the Checking line is kept because the bill below continues this same row on the
  // payable account.
  const auto first_line = company.number("SELECT id FROM splits WHERE amount = -100");
  company.exec("INSERT INTO reconciliations (id, account_id, statement_date, statement_balance) "
               "VALUES (1, 100, '2025-05-31', 0); UPDATE splits SET reconciliation_id = 1 WHERE amount = -100;"
               "INSERT INTO bank_lines (id, account_id, external_id, date, amount, description, status, transaction_id) "
               "VALUES (1, 100, 'csv:1', '2025-05-01', -100, 'x', 'added', " + id_text(id) + ")");
  json as_bill = txn("bill", "2025-05-01", json::array({line(kPayable, -100), line(kSupplies, 100)}));
  as_bill["payeeId"] = kVic;
  as_bill["dueDate"] = "2025-05-31";
  as_bill["splits"][0]["id"] = first_line;
  // The payment names the expense's own id as the bill it pays. That works because the expense
  // keeps its id when it becomes the bill.
  json pay = bill_payment(100, json::array({apply(id, 100)}));
  pay["date"] = "2025-05-01";

  // The payee's change rides in front of the change, and goes with its refusal.
  const json vendor_first = json::array({json{{"sql", "UPDATE payees SET notes = 'Now a vendor' WHERE id = 3"}}});
  // No payment is sent here, so nothing would be left on Checking to carry the reconciled 1.00,
  // and the change is refused.
  EXPECT_EQ(failure("expense_to_bill", {{"id", id}, {"bill", as_bill}, {"before", vendor_first}}),
            "The Checking line (1.00) was reconciled on the 2025-05-31 statement, so it has to stay paid from "
            "Checking for the same amount. Undo that reconciliation first.");
  EXPECT_EQ(count("payees WHERE notes IS NOT NULL"), 0);
  json wrong = as_bill;
  wrong["kind"] = "expense";
  EXPECT_EQ(failure("expense_to_bill", {{"id", id}, {"bill", wrong}}), "An expense can only become a bill and its payment.");
  EXPECT_EQ(failure("expense_to_bill", {{"id", 4242}, {"bill", as_bill}}), "Transaction #4242 no longer exists.");

  auto changed = call("expense_to_bill", {{"id", id}, {"bill", as_bill}, {"payment", pay}, {"before", vendor_first}});
  ASSERT_TRUE(changed.ok) << changed.value;
  const auto payment_id = changed.value.get<std::int64_t>();
  EXPECT_EQ(company.text("SELECT notes FROM payees WHERE id = 3"), "Now a vendor");
  EXPECT_EQ(company.text("SELECT kind FROM transactions WHERE id = " + id_text(id)), "bill");
  // The old Checking row lives on as the bill's payable line. Its reconciliation mark therefore
  // can't simply stay on the row and has to pass to the payment's line, which the next check
  // confirms.
  EXPECT_EQ(count("splits WHERE id = " + id_text(first_line) + " AND account_id = 5"), 1);
  EXPECT_EQ(company.number("SELECT transaction_id FROM splits WHERE reconciliation_id = 1"), payment_id);
  EXPECT_EQ(company.number("SELECT transaction_id FROM bank_lines WHERE id = 1"), payment_id);
  // The first change already turned the transaction into a bill, so the same request can't be run
  // twice.
  EXPECT_EQ(failure("expense_to_bill", {{"id", id}, {"bill", as_bill}}), "Only an expense can be changed to a bill.");
}

TEST_F(LedgerCommands, UnpaidBillSendsTheCardLineBackToBanking) {
  // Unlike the expense in the test before, this card line is not reconciled, so the bill may be
  // left without a payment.
  json expense = txn("expense", "2025-05-01", json::array({line(kCard, -100), line(kSupplies, 100)}));
  expense["payeeId"] = kVic;
  const auto id = saved(expense);
  company.exec("INSERT INTO bank_lines (id, account_id, external_id, date, amount, description, status, transaction_id) "
               "VALUES (1, 102, 'csv:1', '2025-05-01', -100, 'x', 'added', " + id_text(id) + ")");
  json as_bill = txn("bill", "2025-05-01", json::array({line(kPayable, -100), line(kSupplies, 100)}));
  as_bill["payeeId"] = kVic;
  auto changed = call("expense_to_bill", {{"id", id}, {"bill", as_bill}, {"payment", nullptr}});
  ASSERT_TRUE(changed.ok) << changed.value;
  EXPECT_TRUE(changed.value.is_null());
  // There is no payment for the bank line to move to, so it loses its link and waits for review
  // again.
  EXPECT_EQ(company.text("SELECT status || ':' || IFNULL(transaction_id, '-') FROM bank_lines"), "new:-");
}

}  // namespace
}  // namespace ledger
