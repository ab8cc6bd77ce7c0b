#pragma once
// The commands by which the page creates a company file, opens one and asks
// which company is open.
#include <nlohmann/json.hpp>

#include "app_state/command.hpp"

namespace company {

lib::Result<nlohmann::ordered_json> new_company_file(app_state::AppState& app, const lib::Args& args);
lib::Result<nlohmann::ordered_json> open_company_file(app_state::AppState& app, const lib::Args& args);
lib::Result<nlohmann::ordered_json> current_company(app_state::AppState& app, const lib::Args& args);
// The open company's daily backup made in the background since the program
// started, as {"running", "made", "failure"}; null when none was.
lib::Result<nlohmann::ordered_json> daily_backup_state(app_state::AppState& app, const lib::Args& args);

}  // namespace company
