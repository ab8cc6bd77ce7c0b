/*
 * Declares command handlers that answer the page in JSON; where there is nothing to report,
 * file_size and the two account key handlers answer 0, null or false instead of failing.
 */
#pragma once
// The five small commands the dispatcher carries out itself.
#include <nlohmann/json.hpp>

#include "app_state/command.hpp"

namespace app {

lib::Result<nlohmann::ordered_json> file_size(app_state::AppState& app, const lib::Args& args);
lib::Result<nlohmann::ordered_json> sync_soon(app_state::AppState& app, const lib::Args& args);
lib::Result<nlohmann::ordered_json> you_settings(app_state::AppState& app, const lib::Args& args);
lib::Result<nlohmann::ordered_json> account_key_fingerprint(app_state::AppState& app, const lib::Args& args);
lib::Result<nlohmann::ordered_json> account_key_post_quantum(app_state::AppState& app, const lib::Args& args);

}  // namespace app
