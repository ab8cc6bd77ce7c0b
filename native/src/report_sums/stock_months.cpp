#include "report_sums/stock_months.hpp"

#include <string>

#include "report_sums/derived_tables.hpp"

namespace report_sums {

namespace {

constexpr const char* kTablesSql =
    "CREATE TABLE stock_months ("
    "  product_id INTEGER NOT NULL, month TEXT NOT NULL, moves INTEGER NOT NULL, quantity REAL NOT NULL,"
    "  value INTEGER NOT NULL, PRIMARY KEY (product_id, month)) WITHOUT ROWID;"
    "CREATE TABLE stock_months_version (version INTEGER NOT NULL);";

// Adds the rows of `select` (product_id, month, moves, quantity, value) to
// the sums. The WHERE keeps SQLite from reading ON CONFLICT as a join's ON.
std::string add(const std::string& select) {
  return " INSERT INTO stock_months (product_id, month, moves, quantity, value) SELECT * FROM (" + select +
         ") WHERE true ON CONFLICT (product_id, month) DO UPDATE SET moves = moves + excluded.moves,"
         " quantity = quantity + excluded.quantity, value = value + excluded.value;";
}

// One move's row, signed, in the month of its transaction (none while the
// transaction is missing).
std::string move_row(const std::string& move, const std::string& sign) {
  return "SELECT " + move + ".product_id, substr(t.date, 1, 7), " + sign + "1, " + sign + move + ".quantity, " +
         sign + move + ".value FROM transactions t WHERE t.id = " + move + ".transaction_id";
}

// Every move of transaction `id`, signed, in the month of `date`.
std::string transaction_rows(const std::string& id, const std::string& date, const std::string& sign) {
  return "SELECT m.product_id, substr(" + date + ", 1, 7), " + sign + "1, " + sign + "m.quantity, " + sign +
         "m.value FROM stock_moves m WHERE m.transaction_id = " + id;
}

// A month left without moves goes, so its sums don't keep rounding dust.
std::string drop_empty_of_move(const std::string& move) {
  return " DELETE FROM stock_months WHERE moves = 0 AND product_id = " + move +
         ".product_id AND month = (SELECT substr(date, 1, 7) FROM transactions WHERE id = " + move +
         ".transaction_id);";
}

std::string drop_empty_of_transaction(const std::string& id, const std::string& date) {
  return " DELETE FROM stock_months WHERE moves = 0 AND month = substr(" + date +
         ", 1, 7) AND product_id IN (SELECT product_id FROM stock_moves WHERE transaction_id = " + id + ");";
}

std::string triggers_sql() {
  const std::string begin = " BEGIN";
  const std::string end = " END;";
  std::string sql;
  sql += "CREATE TRIGGER stock_months_moves_insert AFTER INSERT ON stock_moves" + begin + add(move_row("NEW", "")) +
         end;
  sql += "CREATE TRIGGER stock_months_moves_delete AFTER DELETE ON stock_moves" + begin + add(move_row("OLD", "-")) +
         drop_empty_of_move("OLD") + end;
  // Re-costing rewrites values by the hundred thousand: a move that stays in
  // its product and transaction adds only its difference, in one step.
  sql += "CREATE TRIGGER stock_months_moves_revalue AFTER UPDATE OF quantity, value ON stock_moves"
         " WHEN OLD.product_id IS NEW.product_id AND OLD.transaction_id IS NEW.transaction_id"
         " AND (OLD.quantity IS NOT NEW.quantity OR OLD.value IS NOT NEW.value)" +
         begin +
         add("SELECT NEW.product_id, substr(t.date, 1, 7), 0, NEW.quantity - OLD.quantity, NEW.value - OLD.value"
             " FROM transactions t WHERE t.id = NEW.transaction_id") +
         end;
  sql += "CREATE TRIGGER stock_months_moves_move AFTER UPDATE OF product_id, transaction_id ON stock_moves"
         " WHEN OLD.product_id IS NOT NEW.product_id OR OLD.transaction_id IS NOT NEW.transaction_id" +
         begin + add(move_row("OLD", "-")) + drop_empty_of_move("OLD") + add(move_row("NEW", "")) + end;
  // Moves may arrive before their transaction (a change set applied without
  // foreign keys): they count from the moment it exists.
  sql += "CREATE TRIGGER stock_months_transactions_insert AFTER INSERT ON transactions" + begin +
         add(transaction_rows("NEW.id", "NEW.date", "")) + end;
  // Before the delete: the moves a cascade removes afterwards no longer find
  // their transaction, so they are taken out here, once.
  sql += "CREATE TRIGGER stock_months_transactions_delete BEFORE DELETE ON transactions" + begin +
         add(transaction_rows("OLD.id", "OLD.date", "-")) + drop_empty_of_transaction("OLD.id", "OLD.date") + end;
  sql += "CREATE TRIGGER stock_months_transactions_update AFTER UPDATE OF id, date ON transactions"
         " WHEN OLD.id IS NOT NEW.id OR substr(OLD.date, 1, 7) IS NOT substr(NEW.date, 1, 7)" +
         begin + add(transaction_rows("OLD.id", "OLD.date", "-")) + drop_empty_of_transaction("OLD.id", "OLD.date") +
         add(transaction_rows("NEW.id", "NEW.date", "")) + end;
  return sql;
}

constexpr const char* kFillSql =
    "INSERT INTO stock_months (product_id, month, moves, quantity, value)"
    " SELECT m.product_id, substr(t.date, 1, 7), COUNT(*), SUM(m.quantity), SUM(m.value)"
    "   FROM stock_moves m JOIN transactions t ON t.id = m.transaction_id GROUP BY 1, 2;";

// Every object this file makes, in name order.
constexpr const char* kObjects =
    "stock_months,stock_months_moves_delete,stock_months_moves_insert,stock_months_moves_move,"
    "stock_months_moves_revalue,stock_months_transactions_delete,stock_months_transactions_insert,"
    "stock_months_transactions_update,stock_months_version";

DerivedTables stock_months_tables() {
  return {.name = "stock_months",
          .objects = kObjects,
          .version = kStockMonthsVersion,
          .make_sql = std::string(kTablesSql) + triggers_sql() + kFillSql};
}

}  // namespace

lib::Status install_stock_months(db::Connection& connection) {
  return install_derived_tables(connection, stock_months_tables());
}

lib::Status install_stock_months(const db::Pool& pool) { return install_derived_tables(pool, stock_months_tables()); }

}  // namespace report_sums
