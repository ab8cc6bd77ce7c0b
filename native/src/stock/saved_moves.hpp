#pragma once
// What the ledger's commands do with stock: the moves of a saved transaction,
// and the re-valuation after a transaction is deleted, voided or re-dated.
// Each runs inside the command's open write; a failure is the command's
// failure and the caller drops the write, so moves, values and stock-cost
// lines stay as they were.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.hpp"
#include "stock/moves.hpp"
#include "writes/write_path.hpp"

namespace stock {

// One line of a saved transaction, as its input gave it.
struct ItemLine {
  std::int64_t account_id = 0;
  std::int64_t amount = 0;  // cents, debits positive
  std::optional<std::int64_t> product_id;
  std::optional<double> quantity;
  std::optional<std::int64_t> po_line_id;  // bills and expenses only
  std::optional<double> po_quantity;
};

struct SavedTransaction {
  std::int64_t id = 0;
  std::string kind;  // the transaction kind, e.g. "bill", "invoice"
  std::string date;  // its new date
  // The date it had before this save; none for a new transaction.
  std::optional<std::string> stored_date;
  std::vector<ItemLine> lines;  // in input order
};

// The stock stage of storing a transaction, after its row and typed lines are
// written: deletes its old moves, writes purchase moves (bills, expenses,
// vendor credits on inventory accounts) or sale moves with automatic builds
// (invoices) when tracking applies (it had moves, or inventory is on),
// re-values the old and new products from the earlier of the stored and the
// new date, and rewrites the stock-cost lines of this transaction and of every
// transaction whose values changed. Runs on every save.
lib::Status store_stock_moves(writes::Write& write, const SavedTransaction& saved);

// Deleting or voiding a transaction: removes its moves and re-values the
// products they moved from `date` (the transaction's date), rewriting the
// stock-cost lines of the transactions whose values changed. Call it before
// the transaction's row is deleted (the row's deletion would cascade to the
// moves and lose which products to re-value). Does nothing for a transaction
// without moves.
lib::Status remove_stock_moves(writes::Write& write, std::int64_t transaction_id,
                               std::string_view date);

// After a transaction's date changed from `old_date` to `new_date`: re-values
// the products it moves from the earlier of the two dates and rewrites the
// stock-cost lines of the transactions whose values changed. Does nothing for
// a transaction without moves.
lib::Status revalue_after_redate(writes::Write& write, std::int64_t transaction_id,
                                 std::string_view old_date, std::string_view new_date);

// The engine's closing steps every writer of moves runs: revalue_stock from
// `from_date` over `products`, then write_stock_cost_splits for `transactions`
// together with every transaction the re-valuation changed, ascending.
lib::Status settle_stock(writes::Write& write, std::string_view from_date, ProductSet products,
                         TransactionSet transactions);

}  // namespace stock
