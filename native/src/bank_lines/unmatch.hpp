#pragma once
// Sending a matched bank line back to review: the line, and every matched
// line that shares a transaction with it, return to status new with no
// transaction and no matches. The same brings an excluded line back. An added
// line keeps its status (its transaction stays in the books) but loses its
// matches. One write: all of it or none.
#include <nlohmann/json.hpp>

#include "lib/args.hpp"
#include "lib/result.hpp"

namespace app_state {
class AppState;
}

namespace bank_lines {

// Command unmatch_bank_line {lineId}: answers null.
lib::Result<nlohmann::ordered_json> unmatch_bank_line(app_state::AppState& app, const lib::Args& args);

}  // namespace bank_lines
