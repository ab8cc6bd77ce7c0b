#pragma once
// Recording a reconciliation of an account against a bank or card statement,
// and undoing the newest one. A reconciliation marks the splits the statement
// showed; the store then protects them (their amounts, accounts and dates).
// Both commands are single writes. Amounts are raw (debits positive), so the
// page sends a card's statement balance negated.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "lib/args.hpp"
#include "lib/result.hpp"
#include "writes/write_path.hpp"

namespace app_state {
class AppState;
}

namespace ledger {

struct Reconciliation {
  std::int64_t id = 0;
  std::string statement_date;
  std::int64_t statement_balance = 0;
};

// The account's newest reconciliation (latest statement date, then id), or none.
lib::Result<std::optional<Reconciliation>> latest_reconciliation(writes::Write& write, std::int64_t account_id);

// {accountId, statementDate, statementBalance, splitIds} → the new
// reconciliation's id. Refused unless the ticked splits bring the last
// statement balance exactly to this one.
lib::Result<nlohmann::ordered_json> finish_reconciliation(app_state::AppState& app, const lib::Args& args);

// {accountId} → null: the newest reconciliation is deleted and its splits
// are uncleared again.
lib::Result<nlohmann::ordered_json> undo_reconciliation(app_state::AppState& app, const lib::Args& args);

}  // namespace ledger
