#pragma once
// The command dispatcher: the one road from the page to the back end's own code.
// It matches a command's exact name, checks its arguments, and answers either at
// once (direct commands) or from a task on the runtime.
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app_state/command.hpp"

namespace app {

// The full table of commands, fixed when the program is built.
const std::vector<app_state::Command>& command_table();

// The command of exactly that name, or null.
const app_state::Command* find_command(std::string_view name);

// Takes the call: true when it will be answered (at once or by its task), false
// when the name is unknown (the caller then answers "Command {} not found").
bool dispatch(app_state::AppState& app, app_state::CommandCall call);

// The table and the dispatcher, for the shell.
const app_state::Commands& commands();

// The answer of a command a subsystem has not been built for yet.
lib::Result<nlohmann::ordered_json> not_available_yet(app_state::AppState&, const lib::Args&);

}  // namespace app
