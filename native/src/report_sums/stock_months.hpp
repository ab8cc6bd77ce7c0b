#pragma once
// Each product's stock moves summed by calendar month, kept as stored state so
// an item's position before any day is a few dozen month rows plus the moves
// of that day's own month, however long the item's history. The tables are
// the program's own (local, never synced, never in the migration history)
// and are made at open:
//   stock_months          per product and month (YYYY-MM of the transaction's
//                         date): how many moves, and the quantity and value
//                         they moved;
//   stock_months_version  the version mark: another one rebuilds the table.
// Triggers on stock moves and transactions keep the sums right whoever
// writes: the back end's commands, the page's own SQL, change sets from
// other computers. A move counts while its transaction exists, so the order
// in which a transaction and its moves arrive or leave doesn't matter.
#include <cstdint>

#include "db/connection.hpp"
#include "db/pool.hpp"
#include "lib/result.hpp"

namespace report_sums {

// Raised whenever the table or the triggers change, so every file made by an
// earlier program is rebuilt at its next open.
inline constexpr std::int64_t kStockMonthsVersion = 1;

// Makes the tables and triggers and sums every move, in one transaction,
// when the file lacks any of them or carries another version mark;
// otherwise leaves the file alone.
lib::Status install_stock_months(db::Connection& connection);
lib::Status install_stock_months(const db::Pool& pool);

}  // namespace report_sums
