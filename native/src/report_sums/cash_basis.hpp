#pragma once
// The cash basis kept as stored state: for each invoice, bill, credit memo and
// vendor credit, what its lines move on the cash basis and on which day, so a
// cash statement sums a table by account and date as an accrual one sums the
// splits. The tables are the program's own (local, never synced, never in the
// migration history) and are made at open:
//   cash_basis_lines    per document, account and day: the amount the cash
//                       basis adds to the accrual splits there (the document's
//                       own lines taken back on its date, what its
//                       applications recognise put on theirs);
//   cash_basis_stale    documents whose rows are out of date (and so absent);
//   cash_basis_pending  a view computing the rows of the stale documents;
//   cash_basis_version  the version mark: another one rebuilds everything.
// Triggers on splits, payment applications, transactions and accounts mark a
// document stale and drop its rows whoever writes: the back end's commands,
// the page's own SQL, change sets from other computers. Readers add the
// pending view to the table, so a read is right even before the stale
// documents are brought up to date (which the page asks for before a read).
#include <cstdint>

#include "db/connection.hpp"
#include "db/pool.hpp"
#include "lib/result.hpp"

namespace report_sums {

// Raised whenever the tables, the view or the triggers change, so every file
// made by an earlier program is rebuilt at its next open.
inline constexpr std::int64_t kCashBasisVersion = 1;

// Makes the tables, view and triggers, with every document stale, when the
// file lacks any of them or carries another version mark; one transaction.
// Otherwise leaves the file alone: stale documents wait for a cash reading.
lib::Status install_cash_basis(db::Connection& connection);
lib::Status install_cash_basis(const db::Pool& pool);

// Replaces the rows of every stale document with what the pending view
// computes, and clears the stale marks. Runs inside the caller's transaction.
lib::Status refresh_cash_basis(db::Connection& connection);

}  // namespace report_sums
