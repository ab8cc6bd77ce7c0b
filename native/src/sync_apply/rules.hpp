#pragma once
// The per-table rules and role checks every computer applies to every other
// computer's set alike, so all copies of the books stay the same and nobody
// changes, from their own computer, what their role or the settled books
// don't allow: reconciled lines, the closed period, protected numbers and the
// company's ACH settings.
#include <optional>
#include <string>
#include <vector>

#include "db/connection.hpp"
#include "lib/result.hpp"
#include "sync_apply/context.hpp"

namespace sync_apply {

inline constexpr const char* kNoRoleText = "the server didn't say what their role is.";
inline constexpr const char* kViewOnlyRoleText = "their role is View only.";

// True for an owner or admin: the roles the protected-number rules exempt.
bool is_owner_or_admin(const std::optional<std::string>& role);
// True for an owner, admin or accountant: who may change the closing date.
bool may_close_books(const std::optional<std::string>& role);

// Applies one incoming set under the rules: skipped whole with a note, applied
// in part with notes, or applied whole (nothing answered in all three cases);
// a failure text when it can't be applied.
lib::Status check_change(db::Connection& connection, ApplyContext& context, const IncomingSet& set,
                         ApplySummary& summary);

// Refusal texts complete "A change from {} was skipped: {}"; none when the
// rule lets the set through; a failure for a database error.
lib::Result<std::optional<std::string>> reconciled_refusal(db::Connection& connection, ApplyContext& context,
                                                           const IncomingSet& set);
lib::Result<std::optional<std::string>> closed_period_refusal(db::Connection& connection, ApplyContext& context,
                                                              const IncomingSet& set,
                                                              const std::optional<std::string>& role);

// The transactions the sets' changes touch, each once, in the order first met.
std::vector<std::int64_t> touched_transactions(const std::vector<const IncomingSet*>& sets, bool with_invoices);
std::vector<std::int64_t> transactions_with_action(const std::vector<Change>& changes, std::string_view action);

}  // namespace sync_apply
