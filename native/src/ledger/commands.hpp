#pragma once
// The ledger's commands that change transactions. Each runs as one write of
// the open company file: the write gate, begin, the command's checks and
// statements, commit. Any refusal drops the write, so nothing is changed and
// the sync loop is not woken.
#include <nlohmann/json.hpp>

#include "lib/args.hpp"
#include "lib/result.hpp"

namespace lib {
class App;
}

namespace ledger {

// {id?, txn, also?} → the transaction's id. `also` are extra writes that are
// stored with the transaction or not at all; a parameter {"savedId": true}
// stands for the saved transaction's id. Several transactions saved as one:
// save_transactions (ledger/saves.hpp).
lib::Result<nlohmann::ordered_json> save_transaction(lib::App& app, const lib::Args& args);

// {delete: [id], create: [TransactionInput]} → the new ids, in order. All
// deletions come first, so a new transaction may take a number a deleted one
// held.
lib::Result<nlohmann::ordered_json> replace_transactions(lib::App& app, const lib::Args& args);

// {id, bill, payment?, before?} → the new bill payment's id, or null. The
// expense keeps its id and becomes the bill; its reconciliation marks and bank
// lines move to where the money now is. `before` are writes run first in the
// same write (the payee the bill names, added or made a vendor).
lib::Result<nlohmann::ordered_json> expense_to_bill(lib::App& app, const lib::Args& args);

// {id} → null.
lib::Result<nlohmann::ordered_json> delete_transaction(lib::App& app, const lib::Args& args);

// {id, reason?} → null. A check or other payment out stays on record with its
// date, number and payee, but no longer moves money or stock, and what it paid
// is open again.
lib::Result<nlohmann::ordered_json> void_transaction(lib::App& app, const lib::Args& args);

// {ids, date} → how many transactions were moved to the date.
lib::Result<nlohmann::ordered_json> change_transaction_dates(lib::App& app, const lib::Args& args);

}  // namespace ledger
