#pragma once
// The commands by which the page creates a company file, opens one and asks
// which company is open.
#include <nlohmann/json.hpp>

#include "lib/dispatch.hpp"

namespace company {

lib::Result<nlohmann::ordered_json> new_company_file(lib::App& app, const lib::Args& args);
lib::Result<nlohmann::ordered_json> open_company_file(lib::App& app, const lib::Args& args);
lib::Result<nlohmann::ordered_json> current_company(lib::App& app, const lib::Args& args);
// The open company's daily backup made in the background since the program
// started, as {"running", "made", "failure"}; null when none was.
lib::Result<nlohmann::ordered_json> daily_backup_state(lib::App& app, const lib::Args& args);

}  // namespace company
