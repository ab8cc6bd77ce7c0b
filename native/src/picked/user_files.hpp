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

// {path}: the file's size in bytes (symbolic links followed), only for a path
// inside the application's own folders or one the user picked; 0 for any
// other path and for one that can't be examined, so the page can't probe the
// file system.
lib::Result<nlohmann::ordered_json> file_size(app_state::AppState& app, const lib::Args& args);

}  // namespace picked
