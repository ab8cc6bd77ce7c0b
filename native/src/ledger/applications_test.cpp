// Payment applications: the input checks, the documents they settle, the
// guards on saved transactions, scheduled bill payments, and the totals that
// may not be exceeded, a document's total being its receivable or payable
// lines (not every debit it carries).
#include "ledger/applications.hpp"

#include "testing/ledger_test_support.hpp"

namespace ledger {
namespace {

using namespace ledger_testing;

class LedgerApplications : public LedgerCompany {};

TEST_F(LedgerApplications, InputChecks) {
  const auto bill_a = bill(300);
  const auto bill_b = bill(200);
  // 300 and 150 make 450, not the 500 paid.
  EXPECT_EQ(refusal(bill_payment(500, json::array({apply(bill_a, 300), apply(bill_b, 150)}))),
            "The amount must equal the total applied to bills.");
  EXPECT_EQ(refusal(bill_payment(500, json::array())), "Choose at least one bill to apply this to.");
  // Document 1 is never looked up: amounts are checked on the input alone, before any document is
  // read.
  EXPECT_EQ(refusal(payment(kAnn, 100, json::array({apply(1, 0)}))),
            "Each amount applied to a invoice must be greater than zero.");
  const auto inv = invoice(kAnn, "1001", 50000);
  EXPECT_EQ(refusal(payment(kAnn, 10000, json::array({apply(inv, 12000)}))),
            "You can't apply more than the 100.00 received.");
  EXPECT_EQ(refusal(payment(kAnn, 100, json::array())), "saved");  // unapplied: the customer's credit

  // The receivable line of -5000 gives the memo a total of 5000 cents, so 6000 is too much
  // although the invoice has room for it.
  json memo = txn("credit_memo", "2025-05-05", json::array({line(kReceivable, -5000), line(kSales, 5000)}));
  memo["payeeId"] = kAnn;
  memo["applications"] = json::array({apply(inv, 6000)});
  EXPECT_EQ(refusal(memo), "You can't apply more than the credit's 50.00 total.");

  json vendor_refund = txn("vendor_refund", "2025-05-05", json::array({line(kChecking, 10), line(kPayable, -10)}));
  vendor_refund["payeeId"] = kVic;
  EXPECT_EQ(refusal(vendor_refund), "Choose at least one vendor credit to apply this to.");

  EXPECT_EQ(refusal(bill_payment(500, json::array({apply(bill_a, 300), apply(bill_b, 200)}))), "saved");
  // Exactly the two rows of the last bill payment: the refused saves left none behind, and the
  // unapplied payment has none.
  EXPECT_EQ(count("payment_applications"), 2);
}

TEST_F(LedgerApplications, DocumentsMustFitTheirPayment) {
  const auto inv = invoice(kAnn, "1001", 100);
  const auto bill_id = bill(100);
  const auto unnamed = invoice(kAnn, " 1002", 100);
  // Blanked directly in the table so that the message has to fall back to "#" and the id.
  company.exec("UPDATE transactions SET reference = ' ' WHERE id = " + std::to_string(unnamed));
  json refund = txn("refund", "2025-05-12", json::array({line(kChecking, -100), line(kReceivable, 100)}));
  refund["payeeId"] = kAnn;
  refund["applications"] = json::array({apply(inv, 100)});
  // A refund takes a credit memo or a payment, and an invoice is neither.
  EXPECT_EQ(refusal(refund), "Transaction #" + std::to_string(inv) + " is not a credit memo.");
  EXPECT_EQ(refusal(payment(kAnn, 100, json::array({apply(bill_id, 100)}))),
            "Transaction #" + std::to_string(bill_id) + " is not an invoice.");
  EXPECT_EQ(refusal(payment(kBea, 100, json::array({apply(inv, 100)}))), "Invoice 1001 belongs to a different customer.");
  EXPECT_EQ(refusal(payment(kBea, 100, json::array({apply(unnamed, 100)}))),
            "Invoice #" + std::to_string(unnamed) + " belongs to a different customer.");
  EXPECT_EQ(refusal(payment(kAnn, 100, json::array({apply(4242, 100)}))), "Invoice #4242 no longer exists.");
  // Together the two halves fit the invoice's 100, and the second one isn't measured against the
  // first because a payment's own rows are left out. What refuses it is the table, which holds a
  // payment and document pair once.
  EXPECT_EQ(refusal(payment(kAnn, 100, json::array({apply(inv, 50), apply(inv, 50)}))),
            "That would repeat something the books hold only once.");

  // A refund may pay back an unapplied payment.
  const auto unapplied = saved(payment(kAnn, 100, json::array()));
  refund["applications"] = json::array({apply(unapplied, 100)});
  EXPECT_EQ(refusal(refund), "saved");
}

TEST_F(LedgerApplications, DiscountsAndCostLinesDontRaiseADocumentsTotal) {
  // Receivable 100 after a 10.00 discount, plus a cost-of-goods pair: every
  // debit adds up to 170, but only 100 is owed.
  json sale = txn("invoice", "2025-05-01",
                  json::array({line(kReceivable, 100), line(kSales, -110), line(kDiscounts, 10), line(kCogs, 60),
                               line(kInventory, -60)}));
  sale["payeeId"] = kAnn;
  sale["reference"] = "1001";
  const auto inv = saved(sale);
  // Reads the total from the saved lines, in a write that lives only as long as the lambda.
  EXPECT_EQ(*[&] {
    auto write = writes::begin_write(company.pool());
    return transaction_total(*write, inv);
  }(), 100);
  // 170 is the sum of all debits (100, 10 and 60) and 110 is the sale before its discount. Either
  // would pass if the total were taken from the wrong lines.
  EXPECT_EQ(refusal(payment(kAnn, 170, json::array({apply(inv, 170)}))), "Invoice 1001 has only 1.00 left to pay.");
  EXPECT_EQ(refusal(payment(kAnn, 110, json::array({apply(inv, 110)}))), "Invoice 1001 has only 1.00 left to pay.");
  const auto paid = saved(payment(kAnn, 100, json::array({apply(inv, 100)})));
  EXPECT_EQ(refusal(payment(kAnn, 10, json::array({apply(inv, 10)}))), "Invoice 1001 has only 0.00 left to pay.");
  // Re-saving the payment doesn't count its own application against it.
  EXPECT_EQ(saved(payment(kAnn, 100, json::array({apply(inv, 100)})), paid), paid);

  // A credit memo's credit is its receivable line too.
  json memo = txn("credit_memo", "2025-05-05",
                  json::array({line(kReceivable, -90), line(kSales, 100), line(kDiscounts, -10)}));
  memo["payeeId"] = kAnn;
  const auto other = invoice(kAnn, "1003", 500);
  memo["applications"] = json::array({apply(other, 100)});
  // Only the receivable line of 90 counts. By its debits the memo would be worth 100, and applying
  // 100 would wrongly pass.
  EXPECT_EQ(refusal(memo), "You can't apply more than the credit's 0.90 total.");
}

TEST_F(LedgerApplications, GuardsOnSavedDocumentsAndPayments) {
  const auto inv = invoice(kAnn, "1001", 100);
  const auto paid = saved(payment(kAnn, 80, json::array({apply(inv, 80)})));

  json lower = txn("invoice", "2025-05-01", json::array({line(kReceivable, 60), line(kSales, -60)}));
  lower["payeeId"] = kAnn;
  lower["reference"] = "1001";
  // Same customer and kind, so both guards pass and the refusal comes from the total: 80 applied
  // against a new 60.
  EXPECT_EQ(refusal(lower, inv), "Payments of 0.80 are already applied to this invoice, so its total can't be less than that.");
  lower["payeeId"] = kBea;
  // The total is still too low here, but the payee guard runs before anything is written and
  // answers first.
  EXPECT_EQ(refusal(lower, inv),
            "This invoice has payments, credits, or refunds applied to it, so its customer can't change. Remove those first.");
  lower["kind"] = "deposit";
  // Kind and customer now both differ from the saved invoice, and the kind is the one reported.
  EXPECT_EQ(refusal(lower, inv),
            "This invoice has payments, credits, or refunds applied to it, so it can't change to another kind. Remove those first.");

  json deposit = txn("deposit", "2025-05-10", json::array({line(kChecking, 80), line(kSales, -80)}));
  deposit["payeeId"] = kAnn;
  // Here the saved row is the paying side. A deposit can't apply to anything, so its existing
  // application blocks the change.
  EXPECT_EQ(refusal(deposit, paid), "This is applied to invoices, so it can't change to another kind. Remove those first.");

  // A credit memo refunded 40 can't then apply 70 of its 100.
  json memo = txn("credit_memo", "2025-05-05", json::array({line(kReceivable, -100), line(kSales, 100)}));
  memo["payeeId"] = kAnn;
  const auto memo_id = saved(memo);
  json refund = txn("refund", "2025-05-12", json::array({line(kChecking, -40), line(kReceivable, 40)}));
  refund["payeeId"] = kAnn;
  refund["applications"] = json::array({apply(memo_id, 40)});
  saved(refund);
  const auto big = invoice(kAnn, "1002", 500);
  memo["applications"] = json::array({apply(big, 70)});
  // Applying 70 passes the input check, being under 100, and the invoice of 500 has room. Only the
  // check after writing sees the refund as well: 40 and 70 make 110.
  EXPECT_EQ(refusal(memo, memo_id), "This credit has 1.10 applied or refunded, more than its 1.00 total.");
}

TEST_F(LedgerApplications, BillPaymentsMarkTheScheduledPaymentsTheyCover) {
  const auto bill_id = bill(300);
  // Two unmarked plans, 100 and 200, which together make up the bill of 300.
  company.exec("INSERT INTO scheduled_payments (id, bill_id, pay_from_account_id, pay_date, amount) VALUES "
               "(1, " + std::to_string(bill_id) + ", 100, '2025-06-01', 100), (2, " + std::to_string(bill_id) +
               ", 100, '2025-07-01', 200)");
  // 150 covers the plan of 100 but not the one of 200, and the bill still has 150 open.
  const auto part = saved(bill_payment(150, json::array({apply(bill_id, 150)})));
  EXPECT_EQ(company.text("SELECT group_concat(id) FROM scheduled_payments WHERE payment_id IS NOT NULL"), "1");
  // Saved again for the whole bill, it covers both.
  EXPECT_EQ(saved(bill_payment(300, json::array({apply(bill_id, 300)})), part), part);
  // The second save first clears the mark on plan 1, then marks both again, since 100 and 200 are
  // each within 300. Both must carry the same payment id, as the payment was changed and not
  // added.
  EXPECT_EQ(count("scheduled_payments WHERE payment_id = " + std::to_string(part)), 2);
}

}  // namespace
}  // namespace ledger
