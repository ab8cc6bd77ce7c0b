#pragma once
// Recording an ACH file. Bill payments sent by ACH are marked in
// ach_payments; making a NACHA file of waiting marks records the file in
// ach_batches (with its text, protected, so it can be saved again) and claims
// each payment for it, in one write: a payment another file already claimed
// refuses the whole file.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/args.hpp"
#include "lib/result.hpp"

namespace app_state {
class AppState;
}

namespace ledger {

inline constexpr const char* kAchFileEmptyText = "There's nothing in this ACH file to save.";
inline constexpr const char* kAchPaymentTakenText =
    "A payment in this file is already in another ACH file (made on another computer, perhaps). Close this and "
    "look again.";

struct AchBatchInput {
  std::int64_t account_id = 0;  // the bank account paid from
  std::string effective_date;
  std::int64_t total = 0;  // cents
  std::vector<std::int64_t> payment_ids;
  std::string file_name;
  std::string contents;  // the file's text, protected ("enc1:...") or to be protected
};

// The strict reader of the batch argument.
lib::Result<AchBatchInput> read_ach_batch_input(const nlohmann::ordered_json& value);

// {batch} → the new batch's id. The contents are stored protected with the
// company key (protected here when the page sent them plain): the file holds
// full account numbers, and the batch row is shared with every computer of
// the company.
lib::Result<nlohmann::ordered_json> record_ach_batch(app_state::AppState& app, const lib::Args& args);

}  // namespace ledger
