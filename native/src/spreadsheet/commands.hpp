#pragma once
// The command that turns workbook bytes sent by the page into CSV text.
#include <nlohmann/json.hpp>

#include "lib/args.hpp"
#include "lib/result.hpp"

namespace spreadsheet {

// {bytes}: the CSV text of the workbook's first sheet with cells, as a JSON
// string. More than 20 MB is refused before anything is read. It needs nothing
// of the running program, so unlike other handlers it takes only the call's
// arguments (the command table adapts it).
lib::Result<nlohmann::ordered_json> spreadsheet_to_csv(const lib::Args& args);

}  // namespace spreadsheet
