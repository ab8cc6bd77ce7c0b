#pragma once
// Moving-average re-costing: every move of the given products is valued at
// the average cost of the stock it draws from, in date order, and the values
// that differ are written back.
#include <string_view>

#include "lib/result.hpp"
#include "stock/moves.hpp"
#include "writes/write_path.hpp"

namespace stock {

inline constexpr const char* kDidntSettleText =
    "Re-costing inventory didn't settle; nothing was changed.";

// Re-values `products` from `from_date` (YYYY-MM-DD; earlier moves are only
// rewritten when they take stock below zero; moves on or before the closing
// date never) and follows builds to the products made from changed
// materials. Adds to `changed` every transaction one of whose moves it
// rewrote. Values already written stay in the open write on failure: the
// caller drops the write.
lib::Status revalue_stock(writes::Write& write, std::string_view from_date, ProductSet products,
                          TransactionSet& changed);

}  // namespace stock
