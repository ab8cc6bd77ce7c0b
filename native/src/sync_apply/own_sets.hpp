#pragma once
// This computer's unsent sets done again on top of the others' changes, each
// first checked as the other computers will check it: a set they would skip
// is taken back here for good (listed in "sync_undone", noted, never sent),
// so this copy ends as theirs do.
#include <optional>
#include <string>
#include <vector>

#include "db/connection.hpp"
#include "lib/result.hpp"
#include "sync_apply/context.hpp"
#include "sync_apply/outbox.hpp"

namespace sync_apply {

inline constexpr const char* kBrokenReferenceReason = "it would leave a row pointing to one that isn't there";

struct OwnSets {
  std::optional<std::string> role;        // this computer's role in the company
  std::optional<std::string> local_name;  // company.user_name here
  std::int64_t device = 0;
};

enum class OwnVerdict { Kept, TakenBack };

// Checks one unsent set with the rules the others apply; a refused set is
// taken back (everything done) and answered TakenBack.
lib::Result<OwnVerdict> own_refusal(db::Connection& connection, ApplyContext& context, const OwnSets& own,
                                    const PendingSet& set, const std::vector<const OutboxRow*>& rows,
                                    ApplySummary& summary);

// Takes one unsent set back for good with the reason given.
lib::Status take_back(db::Connection& connection, ApplyContext& context, const PendingSet& set,
                      const std::vector<const OutboxRow*>& rows, const std::string& reason,
                      ApplySummary& summary);

// Does every unsent set again, oldest first, each under a savepoint: a set
// the others would refuse, or one that would leave a row pointing to one
// that isn't there, is taken back. Then the sets' Keep entries.
lib::Status replay_own_sets(db::Connection& connection, ApplyContext& context, const OwnSets& own,
                            const std::vector<PendingSet>& sets, const std::vector<OutboxRow>& rows,
                            ApplySummary& summary);

// The "new" entry of a taken-back transaction: what the screens save it with.
std::optional<Json> undone_entry(const std::vector<Change>& changes, std::int64_t transaction_id);

}  // namespace sync_apply
