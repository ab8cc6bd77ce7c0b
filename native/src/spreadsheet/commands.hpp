#pragma once
// The command that turns workbook bytes sent by the page into CSV text.
#include <nlohmann/json.hpp>

#include "app_state/command.hpp"

namespace spreadsheet {

// {bytes}: the CSV text of the workbook's first sheet with cells, as a JSON
// string. More than 20 MB is refused before anything is read.
lib::Result<nlohmann::ordered_json> spreadsheet_to_csv(app_state::AppState& app, const lib::Args& args);

}  // namespace spreadsheet
