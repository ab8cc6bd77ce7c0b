#pragma once
// Merging two accounts of the same type: everything recorded on the merged
// account moves to the kept one, which takes over what it lacks, and the merged
// account is removed, all in one write.
#include <cstdint>

#include <nlohmann/json.hpp>

#include "lib/args.hpp"
#include "lib/result.hpp"

namespace app_state {
class AppState;
}

namespace ledger {

inline constexpr const char* kSameAccountText = "Choose a different account to merge into.";
inline constexpr const char* kAccountGoneText = "One of those accounts no longer exists.";
inline constexpr const char* kDifferentTypesText =
    "Only accounts of the same type can be merged (for example, two bank accounts or two expenses).";
// Receivable and payable accounts carry the open documents; folding one into an
// account of another kind would leave invoices or bills without the line they
// open from.
inline constexpr const char* kDifferentSubledgerText =
    "Accounts Receivable and Accounts Payable accounts can only be merged with an account of the "
    "same kind.";
inline constexpr const char* kBothReconciledText =
    "Both accounts have been reconciled, so they can't be merged.";

// Replaces, anywhere in `value`, a member whose key (lower-cased) contains
// "account" and whose value is the integer `from` by the integer `into`.
// Answers whether anything changed. Ids written as text are left alone.
bool rewrite_template_accounts(nlohmann::ordered_json& value, std::int64_t from, std::int64_t into);

// Command merge_accounts {fromId, intoId}: answers the number of transaction
// lines moved to the kept account.
lib::Result<nlohmann::ordered_json> merge_accounts(app_state::AppState& app, const lib::Args& args);

}  // namespace ledger
