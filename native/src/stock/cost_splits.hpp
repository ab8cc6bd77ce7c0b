#pragma once
// Stock-cost lines: the `splits` rows (stock_cost = 1) that carry the values of
// a transaction's stock moves into the books: inventory against cost of goods
// sold, a build's materials against its product, an adjustment against its
// account. They are derived from the moves and replaced whole each time.
#include <cstdint>

#include "lib/result.hpp"
#include "writes/write_path.hpp"

namespace stock {

inline constexpr const char* kNoCogsAccountText =
    "Inventory needs a Cost of goods sold account: add an expense account marked cost of goods "
    "sold.";
inline constexpr const char* kNoInventoryAccountText =
    "Inventory needs an Inventory account: add one in the Chart of Accounts (an asset, kind "
    "Inventory).";

// The cost-of-goods-sold account: the setting `inventory_cogs_account` when
// it is a whole number, else the first expense account marked cost of sales
// without a detail (active first, then lowest id).
lib::Result<std::int64_t> cogs_account(writes::Write& write);

// Deletes the transaction's stock-cost lines and writes them again from its
// moves' current values.
lib::Status write_stock_cost_splits(writes::Write& write, std::int64_t transaction_id);

}  // namespace stock
