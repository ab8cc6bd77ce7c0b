/*
 * Claims expense or bill lines and time entries for an invoice inside the caller's open write.
 * Costs are billed first, then time, and both passes take the same steps: clear the claims this
 * invoice holds, look up each source row, check its customer and that it is free, then stamp the
 * invoice's id on it. Clearing has to come first, or saving an invoice again would trip over its
 * own earlier claims. A refusal can follow updates already made, so the caller must drop the
 * write.
 */
#include "ledger/billing.hpp"

#include <algorithm>
#include <vector>

#include "ledger/query.hpp"

namespace ledger {

namespace {

// The cost lines the invoice bills: those its lines name, in line order, then
// those of `billedLines` not named yet.
std::vector<std::int64_t> cost_lines_to_bill(const TransactionInput& txn) {
  // A cost can be named both by a line and by `billed_lines`. Keeping it twice would make the
  // second pass in bill_costs find the claim just made and refuse the invoice. Lines naming 7 and
  // 9 with `billed_lines` 9 and 4 give 7, 9, 4.
  std::vector<std::int64_t> ids;
  auto add = [&](std::int64_t id) {
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  };
  for (const auto& line : txn.splits)
    if (line.billed_cost_id) add(*line.billed_cost_id);
  for (auto id : txn.billed_lines) add(id);
  return ids;
}

lib::Status bill_costs(writes::Write& write, std::int64_t invoice_id, const TransactionInput& txn) {
  if (auto released = execute(write, "UPDATE splits SET billed_invoice_id = NULL WHERE billed_invoice_id = ?",
                              params(invoice_id));
      !released)
    return released.failure();
  for (auto cost_id : cost_lines_to_bill(txn)) {
    // Read after the release above, so a claim still present here isn't left over from this
    // invoice's last save.
    auto cost = query_row(write, "SELECT billable_customer_id, billed_invoice_id FROM splits WHERE id = ?",
                          params(cost_id));
    if (!cost) return cost.failure();
    // The outer test is for a failed query, this one for a query that found no row.
    if (!*cost) {
      // The cost line is gone: this invoice's lines stop naming it.
      if (auto cleared = execute(write,
                                 "UPDATE splits SET billed_cost_id = NULL WHERE transaction_id = ? AND billed_cost_id = ?",
                                 params(invoice_id, cost_id));
          !cleared)
        return cleared.failure();
      continue;
    }
    if (optional_integer((**cost)["billable_customer_id"]) != txn.payee_id)
      return lib::fail("A billable cost on this invoice is for a different customer.");
    if (!(**cost)["billed_invoice_id"].is_null())
      return lib::fail("A billable cost on this invoice is already on another invoice.");
    if (auto billed = execute(write, "UPDATE splits SET billed_invoice_id = ? WHERE id = ?", params(invoice_id, cost_id));
        !billed)
      return billed.failure();
  }
  return {};
}

lib::Status bill_time(writes::Write& write, std::int64_t invoice_id, const TransactionInput& txn) {
  if (auto released = execute(write, "UPDATE time_entries SET billed_invoice_id = NULL WHERE billed_invoice_id = ?",
                              params(invoice_id));
      !released)
    return released.failure();
  // Only entries named by the invoice's own lines are billed; time has no separate list like
  // `billed_lines`.
  for (const auto& line : txn.splits) {
    if (!line.billed_time_id) continue;
    const std::int64_t entry_id = *line.billed_time_id;
    auto entry = query_row(write, "SELECT customer_id, billable, billed_invoice_id FROM time_entries WHERE id = ?",
                           params(entry_id));
    if (!entry) return entry.failure();
    // A deleted time entry doesn't block the save: the line stays on the invoice and only loses
    // its link.
    if (!*entry) {
      if (auto cleared = execute(write,
                                 "UPDATE splits SET billed_time_id = NULL WHERE transaction_id = ? AND billed_time_id = ?",
                                 params(invoice_id, entry_id));
          !cleared)
        return cleared.failure();
      continue;
    }
    const json& row = **entry;
    if (optional_integer(row["customer_id"]) != txn.payee_id)
      return lib::fail("Time billed on this invoice is for a different customer.");
    if (row["billable"] != 1) return lib::fail("Time on this invoice isn't marked billable.");
    if (!row["billed_invoice_id"].is_null()) return lib::fail("Time on this invoice is already on another invoice.");
    if (auto billed = execute(write, "UPDATE time_entries SET billed_invoice_id = ? WHERE id = ?",
                              params(invoice_id, entry_id));
        !billed)
      return billed.failure();
  }
  return {};
}

}  // namespace

lib::Status write_billed_costs_and_time(writes::Write& write, std::int64_t id, const TransactionInput& txn) {
  if (txn.kind != "invoice") {
    // Refused rather than ignored, so a caller never believes the costs were billed.
    if (!txn.billed_lines.empty()) return lib::fail("Only an invoice can bill a customer for costs.");
    return {};
  }
  if (auto costs = bill_costs(write, id, txn); !costs) return costs;
  return bill_time(write, id, txn);
}

}  // namespace ledger
