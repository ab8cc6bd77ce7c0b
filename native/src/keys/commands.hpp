#pragma once
// The commands that tell the page about this computer's account key pair.
#include <nlohmann/json.hpp>

#include "app_state/command.hpp"

namespace keys {

// The fingerprint of the signed-in account's key pair, or null when there is none.
lib::Result<nlohmann::ordered_json> account_key_fingerprint(app_state::AppState& app, const lib::Args& args);

// Whether that key pair has its post-quantum half (false when there is none).
lib::Result<nlohmann::ordered_json> account_key_post_quantum(app_state::AppState& app, const lib::Args& args);

}  // namespace keys
