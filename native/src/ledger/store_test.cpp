// Storing transactions through save_transaction: the ordered refusals, the
// kinds with their line order and signs, line ids, reconciliation marks, bank
// lines, billed costs and time, the extra writes, and all-or-nothing.
#include "ledger/store.hpp"

#include "testing/ledger_test_support.hpp"

namespace ledger {
namespace {

using namespace ledger_testing;

// Adds nothing to LedgerCompany; it gives these tests a suite name of their own.
class LedgerStore : public LedgerCompany {};

// Each input is sound up to the one rule it breaks, so the message shows which check stopped it.
// The cases follow the order in which the store checks: kind, date, lines, party, number,
// applications.
TEST_F(LedgerStore, RefusalsInTheirOrderLeaveNothingBehind) {
  capture_changes();
  // Balanced at 100 and -100, so cases built on these lines can only be refused for something
  // else.
  json customer_lines = json::array({line(kReceivable, 100), line(kSales, -100)});
  json vendor_bill = txn("bill", "2025-05-01", json::array({line(kPayable, -100), line(kSupplies, 100)}));
  json invoice = txn("invoice", "2025-05-01", customer_lines);
  // With a customer set, the invoice gets past the party check and reaches the one for its number.
  // The case without a payee stops earlier, at "Choose a customer."
  invoice["payeeId"] = kAnn;
  json blank_number = invoice;
  blank_number["reference"] = "   ";
  json applied_journal = txn("journal", "2025-05-01", customer_lines);
  // No invoice with id 1 exists here; the refusal rests on the journal's kind, not on a failed
  // lookup.
  applied_journal["applications"] = json::array({apply(1, 5)});
  json paycheck = txn("paycheck", "2025-05-01", json::array({line(kSupplies, 100), line(kChecking, -100)}));

  struct Case {
    json input;
    std::string refusal;
  };
  // The two dates have the right shape but name no real day: month 13 doesn't exist, and 2025 is
  // not a leap year, so February ends on the 28th.
  const Case cases[] = {
      {txn("build", "2025-05-01", customer_lines), "Builds and stock adjustments are saved from their own forms."},
      {txn("gift", "2025-05-01", customer_lines), "Unknown transaction kind 'gift'."},
      {txn("journal", "2025-13-45", customer_lines), "Choose a date."},
      {txn("journal", "2025-02-29", customer_lines), "Choose a date."},
      {txn("journal", "2025-05-01", json::array({line(kSales, 100)})), "A transaction needs at least two lines."},
      {txn("journal", "2025-05-01", json::array({line(kSales, 100), line(kChecking, -100), line(kSavings, 0)})),
       "Every line needs a non-zero amount."},
      {txn("journal", "2025-05-01", json::array({line(kSales, 100), line(kChecking, -99)})),
       "Debits and credits are out of balance by 1 cents."},
      {txn("journal", "2025-05-01", json::array({line(kSales, -100), line(kChecking, 99)})),
       "Debits and credits are out of balance by -1 cents."},
      {vendor_bill, "Choose a vendor."},
      {txn("invoice", "2025-05-01", customer_lines), "Choose a customer."},
      {paycheck, "Choose an employee."},
      {invoice, "An invoice needs a number."},
      {blank_number, "An invoice needs a number."},
      {applied_journal, "Only payments can be applied to invoices or bills."},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(c.input), c.refusal) << c.input.dump();
  // Counted once after the whole run, so a row left by any one of the cases would show.
  EXPECT_EQ(count("transactions"), 0);
  EXPECT_EQ(count("splits"), 0);
  EXPECT_EQ(count("sync_sets"), 0);
  EXPECT_EQ(count("sync_outbox"), 0);
  // A successful save leaves this pending, as JournalEntryAnswersItsIdAsANumber shows; refusals
  // must not.
  EXPECT_FALSE(app->sync_wake.pending());
}

TEST_F(LedgerStore, AmountsBeyondThePagesExactRangeAreRefused) {
  // 2^53 - 1 is the largest whole number the page counts exactly.
  constexpr std::int64_t most = 9007199254740991, beyond = most + 2, huge = std::int64_t{1} << 62;
  // The second line mirrors the first, so the entry balances at any size and only the range can
  // refuse it.
  auto journal = [](std::int64_t amount) {
    return txn("journal", "2025-05-01", json::array({line(kChecking, amount), line(kSales, -amount)}));
  };
  json priced = journal(100);
  // The line amounts stay at 100, so the refusal comes from the unit price alone.
  priced["splits"][1]["unitPrice"] = beyond;
  json counted = journal(100);
  // 1e16 lies above the limit of about 9.007e15.
  counted["splits"][1]["quantity"] = 1e16;
  // The range check comes before applications are looked at, so neither the missing invoice 1 nor
  // the payment of only 100 decides the message.
  json paid = payment(kAnn, 100, json::array({apply(1, huge)}));

  struct Case {
    json input;
    std::string refusal;
  };
  const Case cases[] = {
      {journal(beyond), "Line 1 needs a non-zero amount in whole cents."},
      {journal(-huge), "Line 1 needs a non-zero amount in whole cents."},
      {txn("journal", "2025-05-01", json::array({line(kChecking, huge), line(kSavings, huge), line(kSales, -2 * huge)})),
       "Line 1 needs a non-zero amount in whole cents."},
      {priced, "That amount is too large: the most is 90,071,992,547,409.91."},
      {counted, "That quantity is too large: the most is 9,007,199,254,740,991."},
      {paid, "That amount is too large: the most is 90,071,992,547,409.91."},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(c.input), c.refusal) << c.input.dump();
  EXPECT_EQ(count("transactions"), 0);
  // The edge itself is stored, either way.
  saved(journal(most));
  // Swaps the signs, so the first line is now the negative one. Each of these two entries holds
  // both edges, one per line.
  saved(journal(-most));
}

// Guards two things at once: lines are stored in the order sent, and the side that KindInfo gives
// a kind agrees with the sign its form uses.
TEST_F(LedgerStore, EveryKindKeepsItsLinesInOrderWithTheirSigns) {
  // Each kind as its form sends it: the main line first, on its side.
  struct Case {
    std::string kind;
    std::int64_t main_account;
    std::int64_t other_account;
    // Positive is a debit, negative a credit; the other line gets the opposite amount. An expense
    // has -100 on checking and 100 on supplies.
    std::int64_t main_amount;
    std::int64_t payee;  // 0: none
  };
  const Case cases[] = {
      {"journal", kSupplies, kChecking, 100, 0},     {"transfer", kSavings, kChecking, -100, 0},
      {"expense", kChecking, kSupplies, -100, 0},    {"deposit", kChecking, kSales, 100, 0},
      {"card_credit", kCard, kSupplies, 100, 0},     {"invoice", kReceivable, kSales, 100, kAnn},
      {"credit_memo", kReceivable, kSales, -100, kAnn}, {"payment", kChecking, kReceivable, 100, kAnn},
      {"bill", kPayable, kSupplies, -100, kVic},     {"vendor_credit", kPayable, kSupplies, 100, kVic},
      {"paycheck", kSupplies, kChecking, 100, kEve},
  };
  int number = 0;
  for (const auto& c : cases) {
    json input = txn(c.kind, "2025-05-01", json::array({line(c.main_account, c.main_amount),
                                                         line(c.other_account, -c.main_amount)}));
    if (c.payee) input["payeeId"] = c.payee;
    // An invoice needs a number, and numbers must differ between invoices, so each case gets its
    // own.
    input["reference"] = "R" + std::to_string(++number);
    const auto id = saved(input);
    const KindInfo* kind = find_kind(c.kind);
    ASSERT_TRUE(kind);
    // A kind with Side::Any has no fixed side, so its sign proves nothing and is skipped.
    if (kind->main_side != Side::Any)
      EXPECT_EQ(c.main_amount > 0, kind->main_side == Side::Debit) << c.kind;
    // The inner query sorts by line id, so the joined text shows the lines in the order their ids
    // were given out. It matches the input only if write_lines goes through the splits from first
    // to last.
    EXPECT_EQ(company.text("SELECT group_concat(account_id || ':' || amount, ' ') FROM (SELECT * FROM splits "
                           "WHERE transaction_id = " + std::to_string(id) + " ORDER BY id)"),
              std::to_string(c.main_account) + ":" + std::to_string(c.main_amount) + " " +
                  std::to_string(c.other_account) + ":" + std::to_string(-c.main_amount))
        << c.kind;
    EXPECT_EQ(company.text("SELECT kind FROM transactions WHERE id = " + std::to_string(id)), c.kind);
  }
}

TEST_F(LedgerStore, JournalEntryAnswersItsIdAsANumber) {
  auto answer = save(txn("journal", "2025-05-01", json::array({line(kSupplies, 100), line(kChecking, -100)})));
  ASSERT_TRUE(answer.ok) << answer.value;
  ASSERT_TRUE(answer.value.is_number_integer());
  // This is the only transaction in the company, so the query needs no condition.
  EXPECT_EQ(answer.value, company.number("SELECT id FROM transactions"));
  EXPECT_TRUE(app->sync_wake.pending());
}

TEST_F(LedgerStore, FreeInvoiceLinesAndZeroLines) {
  // Free by its price of 0 together with a quantity above 0; this form may stand anywhere on an
  // invoice.
  json free_item = {{"accountId", kSales}, {"amount", 0}, {"unitPrice", 0}, {"quantity", 1}};
  // Without a quantity it passes only as an invoice's first line.
  json free_receivable = {{"accountId", kReceivable}, {"amount", 0}, {"unitPrice", 0}};
  // All three lines are 0, so the balance check passes with a sum of 0.
  json invoice = txn("invoice", "2025-05-01", json::array({free_receivable, free_item, free_item}));
  invoice["payeeId"] = kAnn;
  invoice["reference"] = "1001";
  // The helper answers "saved" when nothing was refused.
  EXPECT_EQ(refusal(invoice), "saved");

  invoice["reference"] = "1002";
  invoice["splits"] = json::array({free_item, free_receivable});  // the zero receivable line must lead
  EXPECT_EQ(refusal(invoice), "Every line needs a non-zero amount.");

  // The first-line exemption belongs to invoices. On a credit memo the leading line has no
  // quantity to make it free, so it is refused although the item line behind it would pass.
  json memo = txn("credit_memo", "2025-05-01", json::array({free_receivable, free_item}));
  memo["payeeId"] = kAnn;
  EXPECT_EQ(refusal(memo), "Every line needs a non-zero amount.");
}

TEST_F(LedgerStore, InvoiceNumbersAreUniqueBillNumbersNeedNotBe) {
  invoice(kAnn, "1001", 100);
  json again = txn("invoice", "2025-05-02", json::array({line(kReceivable, 50), line(kSales, -50)}));
  // A different customer on purpose: the number is unique across the company, not per customer.
  again["payeeId"] = kBea;
  again["reference"] = "1001";
  EXPECT_EQ(refusal(again), "Invoice number 1001 is already used.");
  json first_bill = txn("bill", "2025-05-01", json::array({line(kPayable, -10), line(kSupplies, 10)}));
  first_bill["payeeId"] = kVic;
  first_bill["reference"] = "B-7";
  saved(first_bill);
  // The same bill goes in twice, same vendor and number, because the rule covers invoices only.
  EXPECT_EQ(refusal(first_bill), "saved");
}

TEST_F(LedgerStore, UpdatesKeepLineIdsOnceAndRefuseMissingOrVoidRows) {
  // Exists only to own the line whose id the update below tries to take.
  const auto other = saved(txn("journal", "2025-05-01", json::array({line(kSupplies, 7), line(kChecking, -7)})));
  const auto id = saved(txn("journal", "2025-05-01", json::array({line(kSupplies, 100), line(kChecking, -100)})));
  const auto first = company.number("SELECT MIN(id) FROM splits WHERE transaction_id = " + std::to_string(id));
  const auto foreign = company.number("SELECT MIN(id) FROM splits WHERE transaction_id = " + std::to_string(other));
  // 60 + 40 - 100 balances, and the update goes from two lines to three, so at least one needs a
  // new id whatever the input asks for.
  json again = txn("journal", "2025-05-02", json::array({line(kSupplies, 60), line(kSupplies, 40), line(kChecking, -100)}));
  again["splits"][0]["id"] = first;
  again["splits"][1]["id"] = first;    // a repeat gets a new id
  again["splits"][2]["id"] = foreign;  // another transaction's line gets a new id
  EXPECT_EQ(saved(again, id), id);
  // The first line to name the id keeps it; the amount of 60 tells it from the repeat, which has
  // 40.
  EXPECT_EQ(count("splits WHERE id = " + std::to_string(first) + " AND amount = 60"), 1);
  EXPECT_EQ(count("splits WHERE transaction_id = " + std::to_string(id)), 3);
  // The other journal's line is neither moved nor overwritten.
  EXPECT_EQ(count("splits WHERE id = " + std::to_string(foreign) + " AND transaction_id = " + std::to_string(other)), 1);

  // The input is valid, so it passes the first checks. The missing row shows only when the header
  // update changes 0 rows.
  EXPECT_EQ(refusal(again, 999), "Transaction #999 no longer exists.");
  // Set directly in the table, so the refusal depends on voided_at alone.
  company.exec("UPDATE transactions SET voided_at = '2025-06-01T00:00:00.000Z' WHERE id = " + std::to_string(id));
  EXPECT_EQ(refusal(again, id), "This one is void, so it can't be changed. Enter a new one instead.");
}

TEST_F(LedgerStore, ReconciledLinesKeepTheirMarksAccountsAmountsAndDate) {
  const auto id = saved(txn("expense", "2025-05-01", json::array({line(kChecking, -100), line(kSupplies, 100)})));
  company.exec("INSERT INTO reconciliations (id, account_id, statement_date, statement_balance) "
               "VALUES (1, 100, '2025-05-31', 0)");
  // The only line on account 100 so far, so the query finds exactly one.
  const auto bank_line = company.number("SELECT id FROM splits WHERE account_id = 100");
  // Marks the line by hand, so the store has a reconciled line to protect without a reconciliation
  // being run.
  company.exec("UPDATE splits SET reconciliation_id = 1 WHERE account_id = 100");

  json memo_only = txn("expense", "2025-05-01", json::array({line(kChecking, -100), line(kSupplies, 100)}));
  memo_only["memo"] = "paper";
  // Sending the id back lets the line keep it. The row itself is deleted and inserted again, so
  // the mark survives only because the store carries it over.
  memo_only["splits"][0]["id"] = bank_line;
  EXPECT_EQ(saved(memo_only, id), id);
  EXPECT_EQ(company.number("SELECT reconciliation_id FROM splits WHERE id = " + std::to_string(bank_line)), 1);

  // Checking still falls by 100 in total, but no single line has the reconciled amount, so the
  // mark has nowhere to go.
  json split_in_two = txn("expense", "2025-05-01",
                          json::array({line(kChecking, -60), line(kChecking, -40), line(kSupplies, 100)}));
  EXPECT_EQ(refusal(split_in_two, id),
            "The Checking line (-1.00) was reconciled on the 2025-05-31 statement, so its account and amount "
            "can't change. Undo that reconciliation first.");
  // The lines are unchanged and would keep their mark; the new date alone is enough to refuse.
  json redated = memo_only;
  redated["date"] = "2025-05-02";
  EXPECT_EQ(refusal(redated, id), "This is reconciled, so its date can't change. Undo that reconciliation first.");
}

TEST_F(LedgerStore, BankLineIsLinkedOnceAndBillsDropBilledInvoice) {
  company.exec("INSERT INTO bank_lines (id, account_id, external_id, date, amount, description, status) VALUES "
               "(1, 100, 'csv:1', '2025-05-01', -100, 'Paper', 'new'), (2, 100, 'csv:2', '2025-05-01', -5, 'x', 'matched')");
  json expense = txn("expense", "2025-05-01", json::array({line(kChecking, -100), line(kSupplies, 100)}));
  expense["bankLineId"] = 1;
  const auto id = saved(expense);
  EXPECT_EQ(company.text("SELECT status || ':' || transaction_id FROM bank_lines WHERE id = 1"),
            "added:" + std::to_string(id));
  EXPECT_EQ(refusal(expense), "That bank line was already added, matched, or excluded.");
  expense["bankLineId"] = 2;
  EXPECT_EQ(refusal(expense), "That bank line was already added, matched, or excluded.");
  // The bank line is linked after the header and lines are written, so a count of 1 shows that the
  // rows of both refused saves were dropped.
  EXPECT_EQ(count("transactions"), 1);

  const auto first_invoice = invoice(kAnn, "1001", 10);
  json new_bill = txn("bill", "2025-05-01", json::array({line(kPayable, -10), line(kSupplies, 10)}));
  new_bill["payeeId"] = kVic;
  // A new bill claiming to be billed already. The store takes this field only on updates, so the
  // count below must be 0.
  new_bill["splits"][1]["billedInvoiceId"] = first_invoice;
  const auto bill_id = saved(new_bill);
  EXPECT_EQ(count("splits WHERE transaction_id = " + std::to_string(bill_id) + " AND billed_invoice_id IS NOT NULL"), 0);
}

TEST_F(LedgerStore, ExtraWritesRunWithTheSavedIdOrNotAtAll) {
  capture_changes();
  json expense = txn("expense", "2025-05-01", json::array({line(kChecking, -100), line(kSupplies, 100)}));
  const json marker = {{"savedId", true}};
  // Both forms of a write; the marker stands for the new id.
  auto answer = save(expense, nullptr,
                     json::array({{{"sql", "INSERT INTO checks_to_print (transaction_id) VALUES ($1)"},
                                   {"params", json::array({marker})}},
                                  json::array({"INSERT INTO settings (key, value) VALUES ('last', ?1)",
                                               json::array({marker})})}));
  ASSERT_TRUE(answer.ok) << answer.value;
  EXPECT_EQ(company.number("SELECT transaction_id FROM checks_to_print"), answer.value.get<std::int64_t>());
  // The setting holds the id as text, so it is compared with the JSON text of the answer.
  EXPECT_EQ(company.text("SELECT value FROM settings WHERE key = 'last'"), answer.value.dump());
  // The next id in sequence shows that the first save used up one id only.
  EXPECT_EQ(saved(expense, nullptr), answer.value.get<std::int64_t>() + 1);  // no also: only the transaction
  // Taken after the two good saves; the refusals below are compared with these counts, not with
  // zero.
  const auto transactions = count("transactions");
  const auto outbox = count("sync_outbox");
  const auto sets = count("sync_sets");

  // A write that isn't one insert, update or delete: nothing begins.
  EXPECT_EQ(save(expense, nullptr, json::array({{{"sql", "SELECT 1"}}})).value,
            "Only single inserts, updates and deletes are saved together: SELECT 1");
  // A failing extra write takes the transaction with it.
  EXPECT_EQ(save(expense, nullptr, json::array({{{"sql", "INSERT INTO checks_to_print (transaction_id) VALUES (424242)"}}}))
                .value,
            "That names an account, contact or other record that doesn't exist.");
  // A refused transaction leaves its extra writes unrun.
  json unbalanced = txn("journal", "2025-05-01", json::array({line(kSupplies, 1), line(kChecking, -2)}));
  // The extra write is a valid delete that would empty the settings. The 'last' row counted at the
  // end proves that it never ran.
  EXPECT_EQ(save(unbalanced, nullptr, json::array({{{"sql", "DELETE FROM settings"}}})).value,
            "Debits and credits are out of balance by -1 cents.");
  // The extra writes must come as a list; an object is turned down while the arguments are read.
  EXPECT_EQ(save(expense, nullptr, json::object()).value,
            "invalid args `also` for command `save_transaction`: invalid type: map, expected a sequence");
  EXPECT_EQ(count("transactions"), transactions);
  EXPECT_EQ(count("sync_outbox"), outbox);
  EXPECT_EQ(count("sync_sets"), sets);
  EXPECT_EQ(count("settings WHERE key = 'last'"), 1);

  // The entry also has just one line, yet the message is about the number's type: the arguments
  // are read before the store checks anything. Cents must be whole numbers, and 1250.0 is refused
  // although its value is whole.
  auto bad_amount = call("save_transaction", {{"txn", txn("journal", "2025-05-01",
                                                           json::array({{{"accountId", 1}, {"amount", 1250.0}}}))}});
  EXPECT_EQ(bad_amount.value, "invalid args `txn` for command `save_transaction`: invalid type: floating point "
                              "`1250.0`, expected i64");
}

TEST_F(LedgerStore, InvoicesBillCostsAndTimeOnce) {
  json cost = txn("bill", "2025-05-01", json::array({line(kPayable, -80), line(kSupplies, 80)}));
  cost["payeeId"] = kVic;
  // Marks the bill's 80 as chargeable to Ann, which makes it a cost that an invoice can pick up.
  cost["splits"][1]["billableCustomerId"] = kAnn;
  saved(cost);
  const auto cost_line = company.number("SELECT id FROM splits WHERE billable_customer_id IS NOT NULL");
  // Two entries for the same customer: the first billable, the second not.
  company.exec("INSERT INTO time_entries (id, date, person_id, customer_id, minutes, billable) VALUES "
               "(1, '2025-05-01', 4, 1, 60, 1), (2, '2025-05-01', 4, 1, 30, 0)");

  // The receivable of 180 is the cost of 80 plus 100 for the time.
  json billing = txn("invoice", "2025-05-02", json::array({line(kReceivable, 180), line(kSales, -80), line(kSales, -100)}));
  billing["payeeId"] = kAnn;
  billing["reference"] = "1001";
  billing["splits"][1]["billedCostId"] = cost_line;
  billing["billedLines"] = json::array({cost_line});  // named twice, billed once
  billing["splits"][2]["billedTimeId"] = 1;
  const auto first = saved(billing);
  EXPECT_EQ(company.number("SELECT billed_invoice_id FROM splits WHERE id = " + std::to_string(cost_line)), first);
  EXPECT_EQ(company.number("SELECT billed_invoice_id FROM time_entries WHERE id = 1"), first);

  // Same cost, same time, new number. Both are already billed, and the cost is reported first.
  json second = billing;
  second["reference"] = "1002";
  EXPECT_EQ(refusal(second), "A billable cost on this invoice is already on another invoice.");
  // The cost is still on the first invoice as well, so this shows that the customer is compared
  // before the earlier billing.
  second["payeeId"] = kBea;
  EXPECT_EQ(refusal(second), "A billable cost on this invoice is for a different customer.");
  second["payeeId"] = kAnn;
  // The cost must go from the split and from billedLines, or it would still be refused before the
  // time is looked at.
  second["splits"][1].erase("billedCostId");
  second["billedLines"] = json::array();
  EXPECT_EQ(refusal(second), "Time on this invoice is already on another invoice.");
  // Entry 2 is on no invoice, so only its billable flag can refuse it.
  second["splits"][2]["billedTimeId"] = 2;
  EXPECT_EQ(refusal(second), "Time on this invoice isn't marked billable.");

  // Re-saved without them, the invoice releases both.
  json released = billing;
  released["splits"][1].erase("billedCostId");
  released["splits"][2].erase("billedTimeId");
  released["billedLines"] = json::array();
  // An update bills what the new input names and lets go of the rest, so the cost and the time can
  // be billed again.
  EXPECT_EQ(saved(released, first), first);
  EXPECT_EQ(count("splits WHERE billed_invoice_id IS NOT NULL"), 0);
  EXPECT_EQ(count("time_entries WHERE billed_invoice_id IS NOT NULL"), 0);

  // The input is a bill, and billing a cost is refused for its kind even though the cost has just
  // been released.
  json billed_bill = cost;
  billed_bill["billedLines"] = json::array({cost_line});
  EXPECT_EQ(refusal(billed_bill), "Only an invoice can bill a customer for costs.");
}

}  // namespace
}  // namespace ledger
