#pragma once
// The commands that change waiting or handled bank lines without recording
// anything in the ledger: matching lines to transactions already in the
// books, merging a duplicate line into the one already handled, excluding and
// deleting waiting lines. Each is one write; the guard "status = 'new'" in
// their updates makes a line another write handled first fail the whole
// command instead of being handled twice.
#include <nlohmann/json.hpp>

#include "lib/args.hpp"
#include "lib/result.hpp"

namespace lib {
class App;
}

namespace bank_lines {

// Lines and ids go into an IN list this many at a time.
inline constexpr std::size_t kIdsPerStatement = 500;

// {lineIds, transactionIds, attachments?} → null. Every line becomes matched
// to the first transaction sent and gets a match row for each transaction;
// the files chosen on the lines are attached to that first transaction in
// the same write.
lib::Result<nlohmann::ordered_json> match_bank_lines(lib::App& app, const lib::Args& args);

// {waitingId, handledId} → null. The waiting line takes over the handled
// line's status, transaction and matches; the handled line is deleted.
lib::Result<nlohmann::ordered_json> merge_bank_line(lib::App& app, const lib::Args& args);

// {ids} → how many waiting lines were excluded.
lib::Result<nlohmann::ordered_json> exclude_bank_lines(lib::App& app, const lib::Args& args);

// {ids} → how many waiting lines were deleted.
lib::Result<nlohmann::ordered_json> delete_bank_lines(lib::App& app, const lib::Args& args);

}  // namespace bank_lines
