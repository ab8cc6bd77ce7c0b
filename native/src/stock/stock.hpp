#pragma once
// The stock engine: stock moves, moving-average re-costing and the stock-cost
// lines. Every writer of moves works inside its own open write: it collects
// the products of the old moves, deletes and writes moves, then settles the
// engine once (re-value from the earliest date it touched, then rewrite the
// stock-cost lines of every transaction whose values changed).
//
// The ledger calls the three entry points of saved_moves.hpp:
//   store_stock_moves     – from store_transaction, after the lines are written
//   remove_stock_moves    – from deleting and voiding, before the row goes
//   revalue_after_redate  – from change_transaction_dates, after the update
#include "stock/cost_splits.hpp"
#include "stock/moves.hpp"
#include "stock/revalue.hpp"
#include "stock/saved_moves.hpp"
