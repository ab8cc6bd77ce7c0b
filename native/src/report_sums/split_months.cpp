#include "report_sums/split_months.hpp"

#include <string>

#include "report_sums/derived_tables.hpp"

namespace report_sums {

namespace {

constexpr const char* kSplitMonthsTablesSql =
    "CREATE TABLE split_months ("
    "  account_id INTEGER NOT NULL, month TEXT NOT NULL, amount INTEGER NOT NULL, cash_change INTEGER NOT NULL,"
    "  PRIMARY KEY (account_id, month)) WITHOUT ROWID;"
    "CREATE TABLE split_months_version (version INTEGER NOT NULL);";

// Adds the rows of `select` (account_id, month, amount) to the splits' sums.
// The WHERE keeps SQLite from reading ON CONFLICT as a join's ON. A month
// whose sums come back to nothing keeps its row: it is one of a few hundred,
// and dropping it would cost every write a second statement.
std::string add_to_split_months(const std::string& select) {
  return " INSERT INTO split_months (account_id, month, amount, cash_change) SELECT *, 0 FROM (" + select +
         ") WHERE true ON CONFLICT (account_id, month) DO UPDATE SET amount = amount + excluded.amount;";
}

// Adds one row of cash_basis_lines, signed, to its month's cash change.
std::string add_cash_row(const std::string& row, const std::string& sign) {
  return " INSERT INTO split_months (account_id, month, amount, cash_change) SELECT " + row + ".account_id, substr(" +
         row + ".date, 1, 7), 0, " + sign + row +
         ".amount WHERE true ON CONFLICT (account_id, month) DO UPDATE SET cash_change = cash_change + "
         "excluded.cash_change;";
}

// One split's row, signed, in the month of its transaction (none while the
// transaction is missing).
std::string split_row(const std::string& split, const std::string& sign) {
  return "SELECT " + split + ".account_id, substr(t.date, 1, 7), " + sign + split +
         ".amount FROM transactions t WHERE t.id = " + split + ".transaction_id";
}

// Every split of transaction `id`, signed, in the month of `date`.
std::string splits_of_transaction(const std::string& id, const std::string& date, const std::string& sign) {
  return "SELECT s.account_id, substr(" + date + ", 1, 7), " + sign +
         "s.amount FROM splits s WHERE s.transaction_id = " + id;
}

std::string split_months_triggers_sql() {
  const std::string begin = " BEGIN";
  const std::string end = " END;";
  std::string sql;
  sql += "CREATE TRIGGER split_months_splits_insert AFTER INSERT ON splits" + begin +
         add_to_split_months(split_row("NEW", "")) + end;
  sql += "CREATE TRIGGER split_months_splits_delete AFTER DELETE ON splits" + begin +
         add_to_split_months(split_row("OLD", "-")) + end;
  // Re-costing rewrites amounts by the hundred thousand: a split that stays
  // on its account and transaction adds only its difference, in one step.
  sql += "CREATE TRIGGER split_months_splits_amount AFTER UPDATE OF amount ON splits"
         " WHEN OLD.account_id IS NEW.account_id AND OLD.transaction_id IS NEW.transaction_id"
         " AND OLD.amount IS NOT NEW.amount" +
         begin +
         add_to_split_months("SELECT NEW.account_id, substr(t.date, 1, 7), NEW.amount - OLD.amount"
                             " FROM transactions t WHERE t.id = NEW.transaction_id") +
         end;
  sql += "CREATE TRIGGER split_months_splits_move AFTER UPDATE OF account_id, transaction_id ON splits"
         " WHEN OLD.account_id IS NOT NEW.account_id OR OLD.transaction_id IS NOT NEW.transaction_id" +
         begin + add_to_split_months(split_row("OLD", "-")) + add_to_split_months(split_row("NEW", "")) + end;
  // Splits may arrive before their transaction (a change set applied without
  // foreign keys): they count from the moment it exists.
  sql += "CREATE TRIGGER split_months_transactions_insert AFTER INSERT ON transactions" + begin +
         add_to_split_months(splits_of_transaction("NEW.id", "NEW.date", "")) + end;
  // Before the delete: the splits a cascade removes afterwards no longer
  // find their transaction, so they are taken out here, once.
  sql += "CREATE TRIGGER split_months_transactions_delete BEFORE DELETE ON transactions" + begin +
         add_to_split_months(splits_of_transaction("OLD.id", "OLD.date", "-")) + end;
  sql += "CREATE TRIGGER split_months_transactions_update AFTER UPDATE OF id, date ON transactions"
         " WHEN OLD.id IS NOT NEW.id OR substr(OLD.date, 1, 7) IS NOT substr(NEW.date, 1, 7)" +
         begin + add_to_split_months(splits_of_transaction("OLD.id", "OLD.date", "-")) +
         add_to_split_months(splits_of_transaction("NEW.id", "NEW.date", "")) + end;
  // The cash basis's stored rows, written when a cash reading settles its
  // documents and dropped when one changes.
  sql += "CREATE TRIGGER split_months_cash_insert AFTER INSERT ON cash_basis_lines" + begin + add_cash_row("NEW", "") +
         end;
  sql += "CREATE TRIGGER split_months_cash_delete AFTER DELETE ON cash_basis_lines" + begin + add_cash_row("OLD", "-") +
         end;
  sql += "CREATE TRIGGER split_months_cash_update AFTER UPDATE ON cash_basis_lines" + begin +
         add_cash_row("OLD", "-") + add_cash_row("NEW", "") + end;
  return sql;
}

constexpr const char* kSplitMonthsFillSql =
    "INSERT INTO split_months (account_id, month, amount, cash_change)"
    " SELECT account_id, month, SUM(amount), SUM(cash_change) FROM ("
    "   SELECT s.account_id, substr(t.date, 1, 7) AS month, s.amount, 0 AS cash_change"
    "     FROM splits s JOIN transactions t ON t.id = s.transaction_id"
    "   UNION ALL"
    "   SELECT account_id, substr(date, 1, 7), 0, amount FROM cash_basis_lines)"
    " GROUP BY 1, 2;";

// Every object this file makes, in name order.
constexpr const char* kSplitMonthsObjects =
    "split_months,split_months_cash_delete,split_months_cash_insert,split_months_cash_update,"
    "split_months_splits_amount,split_months_splits_delete,split_months_splits_insert,"
    "split_months_splits_move,split_months_transactions_delete,split_months_transactions_insert,"
    "split_months_transactions_update,split_months_version";

DerivedTables split_months_tables() {
  return {.name = "split_months",
          .objects = kSplitMonthsObjects,
          .version = kSplitMonthsVersion,
          .make_sql = std::string(kSplitMonthsTablesSql) + split_months_triggers_sql() + kSplitMonthsFillSql};
}

}  // namespace

lib::Status install_split_months(db::Connection& connection) {
  return install_derived_tables(connection, split_months_tables());
}

lib::Status install_split_months(const db::Pool& pool) { return install_derived_tables(pool, split_months_tables()); }

const char* split_months_fill_sql() { return kSplitMonthsFillSql; }

}  // namespace report_sums
