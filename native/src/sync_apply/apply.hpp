#pragma once
// The entry point for other computers' change sets: applied to the company
// file in one database transaction, with this computer's unsent changes taken
// back first and done again on top, repeats and unusable sets noted, and the
// reference and balance checks after them.
#include <optional>
#include <string>
#include <vector>

#include "db/pool.hpp"
#include "lib/result.hpp"
#include "sync_apply/context.hpp"

namespace sync_apply {

lib::Result<ApplySummary> apply_change_sets(const db::Pool& pool, const std::optional<std::string>& role,
                                            const std::vector<IncomingSet>& sets, std::int64_t device,
                                            bool isolate);

// Run before every push: in one transaction, this computer's unsent sets are
// taken back and done again under the rules the others apply, so a set they
// would skip (a closed period, a reconciled line) is taken back here too
// rather than sent and kept only on this computer, and protected numbers or
// ACH settings changed by someone who is neither owner nor admin are kept
// back here as everywhere, with a note that goes with the set.
lib::Result<ApplySummary> refuse_unsendable_sets(const db::Pool& pool, const std::optional<std::string>& role,
                                                 std::int64_t device);

}  // namespace sync_apply
