#pragma once
// Payment applications: the rows of `payment_applications` by which a payment,
// credit or refund settles documents (a customer payment or credit memo pays
// invoices, a refund pays back a credit memo or an unapplied payment, a bill
// payment or vendor credit pays bills, a vendor refund pays back a vendor
// credit). The store runs these stages at fixed points of a save.
//
// A document's total (invoice, bill, credit memo, vendor credit) is the
// absolute sum of its receivable and payable lines, as the page's totals and
// open-document lists have it; discounts and the stock engine's cost-of-goods
// lines don't count. Every other transaction's total is the sum of its debits.
#include <cstdint>
#include <optional>
#include <string>

#include "ledger/input.hpp"
#include "lib/result.hpp"
#include "writes/write_path.hpp"

namespace ledger {

// The total of the saved transaction ?1, by the rule above; one row with one
// column `total` (no row when there is no such transaction).
inline constexpr const char* kTransactionTotalSql =
    "SELECT CASE WHEN t.kind IN ('invoice', 'bill', 'credit_memo', 'vendor_credit') "
    "THEN ABS(COALESCE((SELECT SUM(s.amount) FROM splits s JOIN accounts a ON a.id = s.account_id "
    "WHERE s.transaction_id = t.id AND a.subtype IN ('receivable', 'payable')), 0)) "
    "ELSE COALESCE((SELECT SUM(s.amount) FROM splits s WHERE s.transaction_id = t.id AND s.amount > 0), 0) "
    "END AS total FROM transactions t WHERE t.id = ?1";

// The saved transaction's total (0 when it doesn't exist).
lib::Result<std::int64_t> transaction_total(writes::Write& write, std::int64_t id);

// What others applied to the document (leaving out `leave_out`'s rows) plus
// what the document itself applied elsewhere.
lib::Result<std::int64_t> applied_total(writes::Write& write, std::int64_t document_id,
                                        std::optional<std::int64_t> leave_out = std::nullopt);

// The total of a transaction about to be stored, by the rule above (a
// document kind reads its lines' account subtypes).
lib::Result<std::int64_t> input_total(writes::Write& write, const TransactionInput& txn);

// The checks on the input alone, before anything is written; `total` is
// input_total (only looked at for applying kinds).
lib::Status check_applications_input(const TransactionInput& txn, std::int64_t total);

// The saved row's kind and payee, as the guards compare them.
struct SavedParty {
  std::string kind;
  std::optional<std::int64_t> payee_id;
};

// Guards when a saved transaction changes: a document with payments applied
// keeps its kind and payee; a transaction that pays documents stays an
// applying kind.
lib::Status guard_applied_changes(writes::Write& write, std::int64_t id, const SavedParty& saved,
                                  const TransactionInput& txn);

// After the lines are written: rewrites what an applying transaction applies
// (and the scheduled bill payments it covers) and checks that nothing ends up
// settled beyond its total.
lib::Status write_applications(writes::Write& write, std::int64_t id, const TransactionInput& txn);

}  // namespace ledger
