#pragma once
#include <nlohmann/json.hpp>

#include "app_state/command.hpp"

namespace updates {

// A manual check: the sentence saying what was found, or why nothing could be.
lib::Result<nlohmann::ordered_json> check_for_update(app_state::AppState& app, const lib::Args& args);

// The update that is installed and waits for a restart, or null.
lib::Result<nlohmann::ordered_json> installed_update(app_state::AppState& app, const lib::Args& args);

// Restarts the program from its executable, which may now be a new release.
lib::Result<nlohmann::ordered_json> restart_for_update(app_state::AppState& app, const lib::Args& args);

}  // namespace updates
