#pragma once
// Each account's splits summed by calendar month, kept as stored state so a
// statement's balances are a few hundred month rows plus the lines of the
// months its dates cut through, however long the books' history; on either
// basis, since each month also holds what the cash basis's stored rows
// (cash_basis_lines) change there. The tables are the program's own (local,
// never synced, never in the migration history) and are made at open, after
// the cash basis's:
//   split_months          per account and month (YYYY-MM of the
//                         transaction's date): the sum of its splits, and
//                         the sum of its cash-basis rows (cash_change);
//   split_months_version  the version mark: another one rebuilds the table.
// Triggers on splits, transactions and the cash-basis rows keep the sums
// right whoever writes: the back end's commands, the page's own SQL, change
// sets from other computers, a cash reading settling its documents. A split
// counts while its transaction exists, so the order in which a transaction
// and its splits arrive or leave doesn't matter. Made afresh with the cash
// basis, whose table takes these triggers with it when it goes.
#include <cstdint>

#include "db/connection.hpp"
#include "db/pool.hpp"
#include "lib/result.hpp"

namespace report_sums {

// Raised whenever the table or the triggers change, so every file made by an
// earlier program is rebuilt at its next open.
inline constexpr std::int64_t kSplitMonthsVersion = 1;

// Makes the tables and triggers and sums every split and cash-basis row, in
// one transaction, when the file lacks any of them or carries another
// version mark; otherwise leaves the file alone. The cash basis's tables
// must be there.
lib::Status install_split_months(db::Connection& connection);
lib::Status install_split_months(const db::Pool& pool);

// The statement that sums every split and cash-basis row into the empty
// table, as the install runs it (the million benchmark times it bare).
const char* split_months_fill_sql();

}  // namespace report_sums
