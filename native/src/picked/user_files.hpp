#pragma once
// Writing the user's own files: CSV exports and payment files (ACH batches, and
// other plain text the user keeps, such as a recovery key). The page builds
// every byte; these only check the target and write the text as given.
#include <nlohmann/json.hpp>

#include "app_state/command.hpp"

namespace picked {

// {path, contents}: null once written.
lib::Result<nlohmann::ordered_json> write_csv_file(app_state::AppState& app, const lib::Args& args);
lib::Result<nlohmann::ordered_json> write_payment_file(app_state::AppState& app, const lib::Args& args);

}  // namespace picked
