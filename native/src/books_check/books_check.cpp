#include "books_check/books_check.hpp"

#include <cstdint>
#include <string>

#include "app_state/app_state.hpp"
#include "db/sql.hpp"
#include "db/transaction.hpp"

namespace books_check {

namespace {

using json = nlohmann::ordered_json;

// A transaction's total. For the documents that open on a receivable or
// payable line (invoices, bills, credit memos, vendor credits) it is that
// line's size: counting every debit would also count discounts and cost of
// goods lines and let payments beyond the document pass.
constexpr const char* kTotalOfT =
    "CASE WHEN t.kind IN ('invoice', 'bill', 'credit_memo', 'vendor_credit') THEN "
    "ABS(COALESCE((SELECT SUM(s.amount) FROM splits s JOIN accounts a ON a.id = s.account_id "
    "WHERE s.transaction_id = t.id AND a.subtype IN ('receivable', 'payable')), 0)) "
    "ELSE COALESCE((SELECT SUM(s.amount) FROM splits s WHERE s.transaction_id = t.id "
    "AND s.amount > 0), 0) END";

// Whether the lines of one group (an account, a transaction) can be added up:
// their debits and their credits each within the page's exact range, so that
// no running sum leaves it and the database's 64-bit SUM never overflows.
// Counted in floating point (TOTAL, and ABS of a REAL), which cannot fail.
constexpr const char* kBeyondRange =
    "MAX(TOTAL(CASE WHEN amount > 0 THEN amount END), "
    "-TOTAL(CASE WHEN amount < 0 THEN amount * 1.0 END)) > 9007199254740991";

// Transactions whose own lines can't be summed; the checks below that add a
// transaction's lines leave them out, so their sums can't fail the check.
const std::string kUncountableTransactions =
    std::string("(SELECT transaction_id FROM splits GROUP BY transaction_id HAVING ") + kBeyondRange + ")";

// Each account, and each transaction, whose sums can't be computed, named by
// the transaction that holds its largest line.
const std::string kOutOfRange =
    std::string("SELECT (SELECT s.transaction_id FROM splits s WHERE s.account_id = g.account_id "
                "ORDER BY ABS(s.amount * 1.0) DESC, s.id LIMIT 1) AS id, "
                "(SELECT s.amount FROM splits s WHERE s.account_id = g.account_id "
                "ORDER BY ABS(s.amount * 1.0) DESC, s.id LIMIT 1) AS amount, a.name AS account "
                "FROM (SELECT account_id FROM splits GROUP BY account_id HAVING ") +
    kBeyondRange +
    ") g JOIN accounts a ON a.id = g.account_id "
    "UNION ALL "
    "SELECT g.transaction_id, (SELECT s.amount FROM splits s WHERE s.transaction_id = g.transaction_id "
    "ORDER BY ABS(s.amount * 1.0) DESC, s.id LIMIT 1), NULL "
    "FROM (SELECT transaction_id FROM splits GROUP BY transaction_id HAVING " +
    kBeyondRange + ") g ORDER BY 1, 3";

const std::string kUnbalanced =
    "SELECT transaction_id AS id, SUM(amount) AS amount FROM splits WHERE transaction_id NOT IN " +
    kUncountableTransactions + " GROUP BY transaction_id HAVING SUM(amount) <> 0 ORDER BY transaction_id";

const std::string kOverapplied =
    "SELECT id, amount FROM (SELECT t.id, t.date, "
    "COALESCE((SELECT SUM(amount) FROM payment_applications WHERE invoice_id = t.id), 0) + "
    "COALESCE((SELECT SUM(amount) FROM payment_applications WHERE payment_id = t.id), 0) - " +
    std::string(kTotalOfT) +
    " AS amount FROM transactions t WHERE t.voided_at IS NULL AND t.id NOT IN " + kUncountableTransactions +
    " AND t.id IN "
    "(SELECT payment_id FROM payment_applications UNION SELECT invoice_id FROM payment_applications)) "
    "WHERE amount > 0 ORDER BY date, id";

// The pairs of paying kind and document kind that the transaction store
// accepts; anything else, or a different payee, is an issue.
const std::string kMismatched =
    "SELECT a.payment_id AS id, a.invoice_id AS other_id, a.amount AS amount "
    "FROM payment_applications a JOIN transactions p ON p.id = a.payment_id "
    "JOIN transactions d ON d.id = a.invoice_id "
    "WHERE NOT ((p.kind, d.kind) IN (VALUES ('payment', 'invoice'), ('credit_memo', 'invoice'), "
    "('refund', 'credit_memo'), ('refund', 'payment'), ('bill_payment', 'bill'), "
    "('vendor_credit', 'bill'), ('vendor_refund', 'vendor_credit')) AND p.payee_id IS d.payee_id) "
    "ORDER BY p.date, p.id, a.invoice_id";

const std::string kLateReconciled =
    "SELECT t.id AS id, ABS(s.amount) AS amount, a.name AS account, r.statement_date AS statement_date "
    "FROM splits s JOIN transactions t ON t.id = s.transaction_id "
    "JOIN reconciliations r ON r.id = s.reconciliation_id JOIN accounts a ON a.id = s.account_id "
    "WHERE t.date > r.statement_date ORDER BY t.date, t.id, s.id";

const std::string kNoMain =
    std::string("SELECT t.id AS id, COALESCE((SELECT SUM(s.amount) FROM splits s WHERE s.transaction_id = t.id "
    "AND s.amount > 0), 0) AS amount FROM transactions t "
    "WHERE t.voided_at IS NULL AND t.id NOT IN ") + kUncountableTransactions +
    " AND t.kind IN ('expense', 'deposit', 'card_credit', 'bill', "
    "'vendor_credit', 'invoice', 'credit_memo') AND NOT EXISTS (SELECT 1 FROM splits s "
    "JOIN accounts a ON a.id = s.account_id WHERE s.transaction_id = t.id AND a.subtype IN "
    "(SELECT value FROM json_each(CASE t.kind WHEN 'expense' THEN '[\"bank\",\"credit_card\"]' "
    "WHEN 'deposit' THEN '[\"bank\"]' WHEN 'card_credit' THEN '[\"credit_card\"]' "
    "WHEN 'bill' THEN '[\"payable\"]' WHEN 'vendor_credit' THEN '[\"payable\"]' "
    "ELSE '[\"receivable\"]' END))) ORDER BY t.date, t.id";

struct Details {
  json kind, reference, payee, date;
};

lib::Result<Details> details_of(db::Connection& connection, const json& id) {
  auto rows = db::select(connection,
                         "SELECT t.kind, t.reference, p.name, t.date FROM transactions t "
                         "LEFT JOIN payees p ON p.id = t.payee_id WHERE t.id = $1",
                         json::array({id}));
  if (!rows) return rows.failure();
  // The checks run inside one read, so a transaction they name is still there.
  if (rows->empty()) return lib::fail("Transaction #" + id.dump() + " no longer exists.");
  const json& row = (*rows)[0];
  return Details{row["kind"], row["reference"], row["name"], row["date"]};
}

// One issue with every key present, null where there is nothing.
lib::Result<json> issue(db::Connection& connection, const char* kind, const json& row) {
  auto own = details_of(connection, row["id"]);
  if (!own) return own.failure();
  json other_kind = nullptr, other_reference = nullptr;
  if (row.contains("other_id")) {
    auto other = details_of(connection, row["other_id"]);
    if (!other) return other.failure();
    other_kind = other->kind;
    other_reference = other->reference;
  }
  auto value_or_null = [&](const char* key) { return row.contains(key) ? row[key] : json(nullptr); };
  json found = json::object();
  found["kind"] = kind;
  found["transactionId"] = row["id"];
  found["txnKind"] = own->kind;
  found["reference"] = own->reference;
  found["payee"] = own->payee;
  found["date"] = own->date;
  found["amount"] = row["amount"];
  found["otherId"] = value_or_null("other_id");
  found["otherKind"] = other_kind;
  found["otherReference"] = other_reference;
  found["account"] = value_or_null("account");
  found["statementDate"] = value_or_null("statement_date");
  return found;
}

}  // namespace

lib::Result<json> find_issues(db::Connection& connection) {
  const std::pair<const char*, const std::string*> checks[] = {
      {"out_of_range", &kOutOfRange},   {"unbalanced", &kUnbalanced},     {"overapplied", &kOverapplied},
      {"mismatched", &kMismatched},     {"late_reconciled", &kLateReconciled},
      {"no_main", &kNoMain},
  };
  json issues = json::array();
  for (const auto& [kind, sql] : checks) {
    auto rows = db::select(connection, *sql, json::array());
    if (!rows) return rows.failure();
    for (const auto& row : *rows) {
      auto found = issue(connection, kind, row);
      if (!found) return found.failure();
      issues.push_back(std::move(*found));
    }
  }
  return issues;
}

lib::Result<json> check_books(app_state::AppState& app, const lib::Args&) {
  auto pool = app_state::company_pool(app);
  if (!pool) return pool.failure();
  auto lease = pool->acquire();
  if (!lease) return lease.failure();
  // One read transaction: every check and lookup sees the same state of the
  // books, even while another window saves.
  auto read = db::Transaction::begin(lease->connection(), db::BeginMode::Deferred);
  if (!read) return read.failure();
  return find_issues(lease->connection());
}

}  // namespace books_check
