#pragma once
// The transaction store: the one routine through which every ledger
// transaction (all kinds but builds and stock adjustments) reaches the
// company file. It checks a TransactionInput against the rules of
// double-entry bookkeeping and of its kind, refuses changes that would break
// saved state (void, reconciled, closed or applied transactions), writes the
// row and its lines, keeps reconciliation marks on unchanged lines, links the
// bank line it was entered from, bills costs and time, moves stock and writes
// payment applications.
//
// It runs inside the caller's open write and never commits: a refusal is one
// sentence, after which the caller drops the write and nothing of the save
// remains.
#include <cstdint>
#include <optional>

#include "ledger/input.hpp"
#include "lib/result.hpp"
#include "writes/write_path.hpp"

namespace ledger {

// Stores `txn` as a new transaction (no id) or over the transaction `id`;
// answers the transaction's id.
lib::Result<std::int64_t> store_transaction(writes::Write& write, std::optional<std::int64_t> id,
                                            const TransactionInput& txn);

}  // namespace ledger
