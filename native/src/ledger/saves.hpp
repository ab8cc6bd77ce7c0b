#pragma once
// Saving the transactions that make up one thing the user saves, in one
// write: an invoice with the payee's new ship-to, the estimate it fills, the
// credits applied to it or the payments moved off it; a bill payment for each
// vendor; a journal entry with its reversal; any transaction with the files
// picked for it. The write runs the `before` writes (a payee the transactions
// name), then each transaction in order: stored, its own extra writes, its
// files. Any refusal drops the write and the files it copied, so nothing of
// the save remains. Transactions the action removes (an opening balance set
// back to nothing) are deleted in the same write, after the `before` writes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "attachments/transaction_files.hpp"
#include "ledger/input.hpp"
#include "lib/args.hpp"
#include "lib/result.hpp"
#include "sync/write.hpp"
#include "writes/writes.hpp"

namespace lib {
class App;
}

namespace ledger {

// An amount applied to a transaction saved earlier in the same call, named
// by its place in the call (0 is the first): a credit applied to the invoice
// it is saved with.
struct AppliedToSaved {
  std::size_t save = 0;
  std::int64_t amount = 0;
};

struct TransactionSave {
  std::optional<std::int64_t> id;  // none for a new transaction
  TransactionInput txn;
  std::vector<AppliedToSaved> applies_to_saved;
  // Run after the transaction is stored; a parameter {"savedId": true} is its
  // id, {"savedOf": k} the id of the call's transaction k.
  std::vector<writes::Write> also;
  std::vector<attachments::NewAttachment> attachments;
};

// Reads [{id?, txn, appliesToSaved?: [{save, amount}], also?, attachments?}, …].
// A transaction may apply only to one before it. The failure is the reader's
// description.
lib::Result<std::vector<TransactionSave>> read_saves(const nlohmann::ordered_json& list);

// What one call saves: writes first, transactions deleted, then the saves.
struct SaveCall {
  std::vector<writes::Write> before;
  std::vector<std::int64_t> deleted;
  std::vector<TransactionSave> saves;
};

// Inside an open write: the `before` writes, the deletions, then each save in
// order. Answers the saved ids in the order of the saves.
lib::Result<std::vector<std::int64_t>> store_saves(syncing::Write& write, const SaveCall& call,
                                                   attachments::FileSink files);

// Command save_transactions {saves, before?, delete?} → the saved ids, in order.
lib::Result<nlohmann::ordered_json> save_transactions(lib::App& app, const lib::Args& args);

}  // namespace ledger
