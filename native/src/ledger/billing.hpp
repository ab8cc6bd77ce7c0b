#pragma once
// Billed costs and time: an invoice line may name the cost line (of an
// expense or bill) or the time entry it passes on to the customer, and the
// cost line or entry then names the invoice, so each is billed at most once.
// Every save of an invoice releases what it billed and bills again from the
// input; other kinds may not bill costs.
#include <cstdint>

#include "ledger/input.hpp"
#include "lib/result.hpp"
#include "writes/write_path.hpp"

namespace ledger {

// Runs after the invoice's lines are written, with its id.
lib::Status write_billed_costs_and_time(writes::Write& write, std::int64_t id, const TransactionInput& txn);

}  // namespace ledger
