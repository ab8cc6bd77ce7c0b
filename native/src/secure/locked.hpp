#pragma once
// The "[locked] " text of a company that needs its key before it can open.
#include <nlohmann/json.hpp>

#include "app_state/command.hpp"

namespace secure {

inline constexpr std::string_view locked_prefix = "[locked] ";

// Answers the Locked record held in LockedAtLaunch, or null; leaves it in place.
lib::Result<nlohmann::ordered_json> locked_company(app_state::AppState& app, const lib::Args& args);

}  // namespace secure
