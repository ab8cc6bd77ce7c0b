#pragma once
// The commands by which the page creates a company file, opens one and asks
// which company is open.
#include <nlohmann/json.hpp>

#include "lib/dispatch.hpp"

namespace company {

lib::Result<nlohmann::ordered_json> new_company_file(lib::App& app, const lib::Args& args);
lib::Result<nlohmann::ordered_json> open_company_file(lib::App& app, const lib::Args& args);
lib::Result<nlohmann::ordered_json> current_company(lib::App& app, const lib::Args& args);

}  // namespace company
