#pragma once
// Merging two payees: every transaction, rule, estimate, time entry, recurring
// template, note, contact and file of the merged payee moves to the kept one,
// which takes over the roles and details it lacks, and the merged payee is
// removed, all in one write.
#include <nlohmann/json.hpp>

#include "lib/args.hpp"
#include "lib/result.hpp"

namespace app_state {
class AppState;
}

namespace ledger {

inline constexpr const char* kSamePayeeText = "Choose a different one to merge into.";
inline constexpr const char* kPayeeGoneText = "One of those no longer exists.";

// Command merge_payees {fromId, intoId}: answers the number of transactions
// whose payee changed.
lib::Result<nlohmann::ordered_json> merge_payees(app_state::AppState& app, const lib::Args& args);

}  // namespace ledger
