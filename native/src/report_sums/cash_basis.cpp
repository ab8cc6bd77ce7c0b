#include "report_sums/cash_basis.hpp"

#include <string>

#include "report_sums/derived_tables.hpp"

namespace report_sums {

namespace {

// The kinds of transaction that leave something owing, and the credits among
// them (a credit applied to a document settles both), as SQL lists. The page's
// ledger lines use the same lists.
constexpr const char* kDocumentKinds = "('invoice', 'bill', 'credit_memo', 'vendor_credit')";
constexpr const char* kCreditKinds = "('credit_memo', 'vendor_credit')";

std::string cash_basis_tables_sql() {
  return
      // Keyed by account and day, so a statement reads each account's rows
      // within its dates in one seek and in order; the document index serves
      // the triggers that drop a document's rows.
      "CREATE TABLE cash_basis_lines ("
      "  account_id INTEGER NOT NULL, date TEXT NOT NULL, transaction_id INTEGER NOT NULL, amount INTEGER NOT NULL,"
      "  PRIMARY KEY (account_id, date, transaction_id)) WITHOUT ROWID;"
      "CREATE INDEX cash_basis_lines_documents ON cash_basis_lines (transaction_id);"
      "CREATE TABLE cash_basis_stale (transaction_id INTEGER PRIMARY KEY);"
      "CREATE TABLE cash_basis_version (version INTEGER NOT NULL);";
}

// What each stale document adds to the accrual splits on the cash basis,
// settled as the ledger lines settle it: a document owes the sum of its
// receivable and payable lines (on the account of the first of them); each
// application, on the later of its two transactions' dates, settles that
// much of it there and recognises each other line in proportion, rounded
// cumulatively in line order so the lines add up to the applied amount.
// The document's own lines are taken back on its date. Rows that net to
// nothing (a document paid on its own day) are left out.
std::string cash_basis_pending_sql() {
  const std::string documents = kDocumentKinds;
  const std::string credits = kCreditKinds;
  return "CREATE VIEW cash_basis_pending AS "
         "WITH stale AS MATERIALIZED ("
         "  SELECT t.id, t.date, t.kind FROM cash_basis_stale x CROSS JOIN transactions t ON t.id = x.transaction_id"
         "   WHERE t.kind IN " + documents + "),"
         " docs AS MATERIALIZED ("
         // MIN() names the row the bare account is taken from: the first line.
         "  SELECT d.id, d.date, d.kind, s.account_id AS ar_account, MIN(s.id) AS ar_split, SUM(s.amount) AS ar_amount"
         "    FROM stale d CROSS JOIN splits s ON s.transaction_id = d.id CROSS JOIN accounts a ON a.id = s.account_id"
         "   WHERE a.subtype IN ('receivable', 'payable') AND s.amount <> 0"
         "   GROUP BY d.id HAVING SUM(s.amount) <> 0),"
         " pa AS MATERIALIZED ("
         "  SELECT d.id AS document_id, a.amount, MAX(p.date, d.date) AS date, d.ar_account, d.ar_amount"
         "    FROM docs d CROSS JOIN payment_applications a ON a.invoice_id = d.id"
         "         CROSS JOIN transactions p ON p.id = a.payment_id"
         "  UNION ALL"
         "  SELECT d.id, a.amount, MAX(i.date, d.date), d.ar_account, d.ar_amount"
         "    FROM docs d CROSS JOIN payment_applications a ON a.payment_id = d.id"
         "         CROSS JOIN transactions i ON i.id = a.invoice_id"
         "   WHERE d.kind IN " + credits + "),"
         " lines AS ("
         "  SELECT s.id, s.transaction_id, s.account_id, s.amount,"
         "         SUM(s.amount) OVER (PARTITION BY s.transaction_id ORDER BY s.id) AS through"
         "    FROM docs d CROSS JOIN splits s ON s.transaction_id = d.id CROSS JOIN accounts a ON a.id = s.account_id"
         "   WHERE a.subtype IS NULL OR a.subtype NOT IN ('receivable', 'payable'))"
         " SELECT transaction_id, account_id, date, SUM(amount) AS amount FROM ("
         "  SELECT d.id AS transaction_id, s.account_id, d.date, -s.amount AS amount"
         "    FROM docs d CROSS JOIN splits s ON s.transaction_id = d.id"
         "  UNION ALL"
         "  SELECT pa.document_id, pa.ar_account, pa.date, CASE WHEN pa.ar_amount > 0 THEN pa.amount ELSE -pa.amount END"
         "    FROM pa"
         "  UNION ALL"
         "  SELECT pa.document_id, l.account_id, pa.date,"
         "         CAST(ROUND(l.through * 1.0 * pa.amount / ABS(pa.ar_amount))"
         "              - ROUND((l.through - l.amount) * 1.0 * pa.amount / ABS(pa.ar_amount)) AS INTEGER)"
         "    FROM pa CROSS JOIN lines l ON l.transaction_id = pa.document_id)"
         " GROUP BY transaction_id, account_id, date HAVING SUM(amount) <> 0;";
}

// A trigger body that marks transaction `id` stale when it is a document, and
// drops its rows. The id is looked up by its key alone: a unary plus keeps
// the planner off the index by kind, which would read every document of
// the kind once per changed line.
std::string mark_stale(const std::string& id) {
  return std::string(" INSERT OR IGNORE INTO cash_basis_stale (transaction_id)") +
         " SELECT id FROM transactions WHERE id = " + id + " AND +kind IN " + kDocumentKinds + ";" +
         " DELETE FROM cash_basis_lines WHERE transaction_id = " + id + ";";
}

// The same for every transaction of `ids` (a SELECT of transaction ids).
std::string mark_all_stale(const std::string& ids) {
  return std::string(" INSERT OR IGNORE INTO cash_basis_stale (transaction_id)") +
         " SELECT t.id FROM (" + ids + ") x CROSS JOIN transactions t ON t.id = x.id WHERE +t.kind IN " +
         kDocumentKinds + ";" + " DELETE FROM cash_basis_lines WHERE transaction_id IN (" + ids + ");";
}

// The documents applied with transaction `id`: what it pays, and what pays it.
std::string applied_with(const std::string& id) {
  return "SELECT invoice_id AS id FROM payment_applications WHERE payment_id = " + id +
         " UNION ALL SELECT payment_id FROM payment_applications WHERE invoice_id = " + id;
}

std::string cash_basis_triggers_sql() {
  const std::string begin = " BEGIN";
  const std::string end = " END;";
  std::string sql;
  sql += "CREATE TRIGGER cash_basis_splits_insert AFTER INSERT ON splits" + begin + mark_stale("NEW.transaction_id") +
         end;
  sql += "CREATE TRIGGER cash_basis_splits_delete AFTER DELETE ON splits" + begin + mark_stale("OLD.transaction_id") +
         end;
  // A memo or a tag doesn't move anything; the line's order does (rounding
  // runs in id order, and the first receivable line names the account).
  sql += "CREATE TRIGGER cash_basis_splits_update AFTER UPDATE ON splits"
         " WHEN OLD.id IS NOT NEW.id OR OLD.transaction_id IS NOT NEW.transaction_id"
         " OR OLD.account_id IS NOT NEW.account_id OR OLD.amount IS NOT NEW.amount" +
         begin + mark_stale("OLD.transaction_id") + mark_stale("NEW.transaction_id") + end;
  // Either side of an application may be a document (a credit applied to an
  // invoice settles both).
  sql += "CREATE TRIGGER cash_basis_applications_insert AFTER INSERT ON payment_applications" + begin +
         mark_stale("NEW.payment_id") + mark_stale("NEW.invoice_id") + end;
  sql += "CREATE TRIGGER cash_basis_applications_delete AFTER DELETE ON payment_applications" + begin +
         mark_stale("OLD.payment_id") + mark_stale("OLD.invoice_id") + end;
  sql += "CREATE TRIGGER cash_basis_applications_update AFTER UPDATE ON payment_applications" + begin +
         mark_stale("OLD.payment_id") + mark_stale("OLD.invoice_id") + mark_stale("NEW.payment_id") +
         mark_stale("NEW.invoice_id") + end;
  // An application counts on the later of its two dates, so a payment's new
  // date moves the documents it settles.
  sql += "CREATE TRIGGER cash_basis_transactions_update AFTER UPDATE ON transactions"
         " WHEN OLD.id IS NOT NEW.id OR OLD.date IS NOT NEW.date OR OLD.kind IS NOT NEW.kind" +
         begin + mark_stale("OLD.id") + mark_stale("NEW.id") + mark_all_stale(applied_with("NEW.id")) + end;
  // Before the delete: its applications still name the documents it settled.
  // A document's own rows go even though its row no longer counts as one.
  sql += "CREATE TRIGGER cash_basis_transactions_delete BEFORE DELETE ON transactions" + begin +
         mark_all_stale(applied_with("OLD.id")) + " DELETE FROM cash_basis_lines WHERE transaction_id = OLD.id;" + end;
  // An account becoming (or ceasing to be) receivable or payable changes
  // what every document on it owes.
  sql += "CREATE TRIGGER cash_basis_accounts_update AFTER UPDATE OF subtype ON accounts"
         " WHEN OLD.subtype IS NOT NEW.subtype" +
         begin + mark_all_stale("SELECT DISTINCT transaction_id AS id FROM splits WHERE account_id = NEW.id") + end;
  return sql;
}

// Every object this file makes, in name order.
constexpr const char* kCashBasisObjects =
    "cash_basis_accounts_update,cash_basis_applications_delete,cash_basis_applications_insert,"
    "cash_basis_applications_update,cash_basis_lines,cash_basis_lines_documents,cash_basis_pending,"
    "cash_basis_splits_delete,cash_basis_splits_insert,cash_basis_splits_update,cash_basis_stale,"
    "cash_basis_transactions_delete,cash_basis_transactions_update,cash_basis_version";

// Made with every document stale: the first cash reading settles them, so
// the open stays as quick on big books.
DerivedTables cash_basis_tables() {
  return {.name = "cash_basis",
          .objects = kCashBasisObjects,
          .version = kCashBasisVersion,
          .make_sql = cash_basis_tables_sql() + cash_basis_pending_sql() + cash_basis_triggers_sql() +
                      "INSERT INTO cash_basis_stale (transaction_id) SELECT id FROM transactions WHERE kind IN " +
                      kDocumentKinds + ";"};
}

}  // namespace

lib::Status refresh_cash_basis(db::Connection& connection) {
  return connection.exec(
      "INSERT INTO cash_basis_lines (account_id, date, transaction_id, amount)"
      " SELECT account_id, date, transaction_id, amount FROM cash_basis_pending;"
      "DELETE FROM cash_basis_stale;");
}

lib::Status install_cash_basis(db::Connection& connection) {
  return install_derived_tables(connection, cash_basis_tables());
}

lib::Status install_cash_basis(const db::Pool& pool) { return install_derived_tables(pool, cash_basis_tables()); }

}  // namespace report_sums
