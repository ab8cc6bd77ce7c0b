#pragma once
// Numbering printed checks. An expense, bill payment or paycheck marked
// "Print later" waits in checks_to_print; it takes its check number (its
// reference) and leaves the queue only once the user confirms that it printed
// right. All the confirmed checks are numbered in one write, or none is.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "lib/args.hpp"
#include "lib/result.hpp"

namespace app_state {
class AppState;
}

namespace ledger {

inline constexpr const char* kCheckNeedsNumberText = "Each check needs a number.";
inline constexpr const char* kCheckGoneText =
    "A check here no longer exists (deleted on another computer, perhaps). Close this and look again.";
inline constexpr const char* kNotACheckText = "Only expenses, bill payments and paychecks print as checks.";

struct CheckNumber {
  std::int64_t id = 0;  // the transaction
  std::string number;
};

// The strict reader of one {id, number}.
lib::Result<CheckNumber> read_check_number(const nlohmann::ordered_json& value);

// {checks: [CheckNumber]} → null. Each check, in order: its number trimmed
// and not empty, the transaction still there and of a kind printed as a
// check; a new number must lie outside the closed period (confirming the
// present number again needs nothing); then the reference is set and the
// queue row removed.
lib::Result<nlohmann::ordered_json> number_checks(app_state::AppState& app, const lib::Args& args);

}  // namespace ledger
