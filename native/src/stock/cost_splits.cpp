/*
 * Turns the values of a transaction's stock moves into accounting lines in splits.
 * write_stock_cost_splits deletes the old lines, reads the moves, sums them by account and
 * product, and inserts the sums that are not zero. The accounts come from the product, the move or
 * the settings, with a search in accounts as the fallback. It all runs on the caller's open write
 * without committing, so after a failure the deletion and some of the inserts may already have
 * run, and undoing them is up to the caller.
 */
#include "stock/cost_splits.hpp"

#include <charconv>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "lib/amounts.hpp"
#include "stock/moves.hpp"
#include "stock/statements.hpp"

namespace stock {

namespace {

// A whole number as the setting holds it: an optional sign and decimal
// digits only, within the 64-bit range.
std::optional<std::int64_t> whole_number(const std::string& text) {
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    // from_chars accepts a minus sign but no plus, so "+42" has to lose its sign here.
    digits.remove_prefix(1);
  }
  // Refuses spaces, letters and a second sign, and also a sign with nothing after it.
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  // Read with the sign so that the most negative number still fits.
  const std::string signed_text = (negative ? "-" : "") + std::string(digits);
  std::int64_t number = 0;
  auto [end, error] =
      std::from_chars(signed_text.data(), signed_text.data() + signed_text.size(), number);
  // A number beyond 64 bits sets the error, so it counts as no number at all.
  if (error != std::errc() || end != signed_text.data() + signed_text.size()) return std::nullopt;
  return number;
}

// Answers the first column of the first row, so the query's own ORDER BY decides which id wins. No
// row is an empty optional and not a failure, which lets callers go on to their next choice.
lib::Result<std::optional<std::int64_t>> first_id(writes::Write& write, std::string_view sql,
                                                  const nlohmann::ordered_json& params) {
  auto statement = prepare_bound(write, sql, params);
  if (!statement) return statement.failure();
  auto row = statement->step();
  if (!row) return row.failure();
  if (!*row) return std::optional<std::int64_t>{};
  return std::optional<std::int64_t>{statement->column_int64(0)};
}

// The product's own cost account when that is an inventory account, else the
// first inventory account (active ones first, then lowest id).
lib::Result<std::int64_t> inventory_account_for(writes::Write& write, std::int64_t product_id) {
  // is_active plays no part here: a product's own inventory account is used even when inactive. An
  // unknown product, one without a cost account or one whose account is of another kind gives no
  // row, and the general search takes over.
  auto own = first_id(write,
                      "SELECT a.id FROM products p JOIN accounts a ON a.id = p.cost_account_id "
                      "WHERE p.id = ? AND a.detail = 'inventory'",
                      {product_id});
  if (!own) return own.failure();
  if (*own) return **own;
  auto first = first_id(
      write, "SELECT id FROM accounts WHERE detail = 'inventory' ORDER BY is_active DESC, id LIMIT 1",
      nullptr);
  if (!first) return first.failure();
  if (!*first) return lib::fail(kNoInventoryAccountText);
  return **first;
}

// What a stock move contributes to the lines. The value is in cents, positive into stock; without
// an offset account, sum_lines uses cost of goods sold.
struct CostMove {
  std::int64_t product_id;
  std::string kind;
  std::int64_t value;
  std::optional<std::int64_t> offset_account_id;
};

// Purchases and zero values are dropped in the query, so no account is looked up for them and a
// transaction with nothing else needs no inventory account.
lib::Result<std::vector<CostMove>> valued_moves(writes::Write& write,
                                                std::int64_t transaction_id) {
  auto statement = prepare_bound(
      write,
      "SELECT product_id, kind, value, offset_account_id FROM stock_moves WHERE transaction_id = ? "
      "AND kind <> 'purchase' AND value <> 0 ORDER BY position, id",
      {transaction_id});
  if (!statement) return statement.failure();
  std::vector<CostMove> moves;
  while (true) {
    auto row = statement->step();
    if (!row) return row.failure();
    if (!*row) break;
    CostMove move{statement->column_int64(0), statement->column_text(1),
                  statement->column_int64(2), std::nullopt};
    if (!statement->column_is_null(3)) move.offset_account_id = statement->column_int64(3);
    moves.push_back(std::move(move));
  }
  return moves;
}

// Sums by (account, product or none). The map's order is the order the lines
// are written in: account, then no product before any product, then product.
using LineSums = std::map<std::pair<std::int64_t, std::optional<std::int64_t>>, std::int64_t>;

// Adds a move's value to its product's inventory line and, for the kinds named below, takes the
// same value from an offset line, so those two cancel out. Sales of product 1 worth -400 and -250,
// with inventory account 9001 and cost account 13, give (9001, 1) = -650 and (13, none) = 650. A
// build gets no offset, so its lines balance when the values of its moves do.
lib::Result<LineSums> sum_lines(writes::Write& write, const std::vector<CostMove>& moves) {
  LineSums sums;
  for (const CostMove& move : moves) {
    auto inventory = inventory_account_for(write, move.product_id);
    if (!inventory) return inventory.failure();
    sums[{*inventory, move.product_id}] += move.value;
    // Sales, adjustments and opening stock move value between inventory and
    // another account; a build only moves it between inventory lines.
    if (move.kind != "sale" && move.kind != "adjust" && move.kind != "opening") continue;
    std::int64_t offset = 0;
    if (move.offset_account_id) {
      offset = *move.offset_account_id;
    } else {
      // Looked up only when a move needs it: builds, and moves with an offset account of their
      // own, work without a cost of goods sold account.
      auto cogs = cogs_account(write);
      if (!cogs) return cogs.failure();
      offset = *cogs;
    }
    // Without a product in the key, the offsets of different products meet in one line per
    // account.
    sums[{offset, std::nullopt}] -= move.value;
  }
  return sums;
}

}  // namespace

lib::Result<std::int64_t> cogs_account(writes::Write& write) {
  auto setting = write.connection().query_value(
      "SELECT value FROM settings WHERE key = 'inventory_cogs_account'");
  if (!setting) return setting.failure();
  // The number is returned as it stands, without a look into accounts. Other text is passed over
  // and the search below decides.
  if (setting->is_string())
    if (auto number = whole_number(setting->get<std::string>())) return *number;
  auto marked = first_id(write,
                         "SELECT id FROM accounts WHERE type = 'expense' AND cost_of_sales = 1 AND "
                         "detail IS NULL ORDER BY is_active DESC, id LIMIT 1",
                         nullptr);
  if (!marked) return marked.failure();
  if (!*marked) return lib::fail(kNoCogsAccountText);
  return **marked;
}

lib::Status write_stock_cost_splits(writes::Write& write, std::int64_t transaction_id) {
  // Has to come before the inserts, or old lines would be counted beside the new ones. The
  // stock_cost condition spares the transaction's other splits.
  if (auto status = run_bound(write, "DELETE FROM splits WHERE transaction_id = ? AND stock_cost = 1",
                              {transaction_id});
      !status)
    return status;
  auto moves = valued_moves(write, transaction_id);
  if (!moves) return moves.failure();
  auto sums = sum_lines(write, *moves);
  if (!sums) return sums.failure();
  for (const auto& [key, amount] : *sums) {
    // Values that cancel, such as adjustments of 200 and -200, leave no line.
    if (amount == 0) continue;
    // insert_stock_move limits single moves, but a sum of them can still be too large.
    if (!lib::cents_in_range(amount)) return lib::fail(kStockValueTooLargeText);
    auto id = writes::new_id(write, "splits");
    if (!id) return id.failure();
    if (auto status = run_bound(write,
                                "INSERT INTO splits (id, transaction_id, account_id, amount, "
                                "product_id, stock_cost) VALUES (?, ?, ?, ?, ?, 1)",
                                {*id, transaction_id, key.first, amount, id_or_null(key.second)});
        !status)
      return status;
  }
  return {};
}

}  // namespace stock
