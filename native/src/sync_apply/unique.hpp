#pragma once
// One change of any action written to its row, settling what offline work on
// several computers leaves behind: ids merged away here are redirected
// (aliases), a changed primary key moves the row, and a row that clashes with
// a unique rule is merged into the row already here or given a numbered value
// that fits, and noted for review.
#include <optional>
#include <string>
#include <vector>

#include "db/connection.hpp"
#include "lib/result.hpp"
#include "sync_apply/context.hpp"

namespace sync_apply {

lib::Status apply_upsert_change(db::Connection& connection, ApplyContext& context, std::optional<std::int64_t> seq,
                                const Change& change);

Json resolve_alias(const ApplyContext& context, const std::string& table, const Json& value);
Change resolve_aliases(const ApplyContext& context, const Change& change);

// The columns a "UNIQUE constraint failed: t.a, t.b" text names, in order.
std::vector<std::string> unique_clash_columns(std::string_view error);

enum class ClashOutcome { Merged, TryAgain, NotHandled };

// Settles one failed write of `change` (a working copy it may alter).
lib::Result<ClashOutcome> fit_unique_clash(db::Connection& connection, ApplyContext& context,
                                           std::optional<std::int64_t> seq, Change& change, int attempt,
                                           const std::string& error);

// The note of a value given a number to fit: the column, the value before in
// double quotes, and the one it was given.
std::string fitted_text(const std::string& column, const std::string& before, const std::string& after);

// The base a numbered value is made from at attempt 3 and later: the value
// without a trailing "-7" or " (7)".
std::string suffix_base(const std::string& value);

}  // namespace sync_apply
