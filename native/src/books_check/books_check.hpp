#pragma once
// The books check: looks for damage the save rules should never let in but
// that old files, imports or changes from other computers can bring. It only
// reads, so it runs on read-only and view-only books too.
#include <nlohmann/json.hpp>

#include "db/connection.hpp"
#include "lib/args.hpp"
#include "lib/result.hpp"

namespace app_state {
class AppState;
}

namespace books_check {

// Every issue found on the connection, in check order (out_of_range: an
// account or a transaction whose lines add up beyond what can be counted,
// named by the transaction with its largest line, with the account's name
// for an account; then unbalanced, overapplied, mismatched, late_reconciled,
// no_main, which pass over transactions that can't be counted). Each issue is an object
// with the keys kind, transactionId, txnKind, reference, payee, date, amount,
// otherId, otherKind, otherReference, account, statementDate, in that order.
lib::Result<nlohmann::ordered_json> find_issues(db::Connection& connection);

// Command check_books: the issues of the open company; [] when all is well.
lib::Result<nlohmann::ordered_json> check_books(app_state::AppState& app, const lib::Args& args);

}  // namespace books_check
