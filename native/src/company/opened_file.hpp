#pragma once
// Files handed to the application by the desktop (on the command line, or by a
// second launch) wait here until the page takes them.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app_state/command.hpp"

namespace company {

// A local file path from a file URL: the URL must have a path and either no host
// or "localhost"; percent-escapes are decoded. None when it doesn't convert.
std::optional<std::string> file_url_to_path(const std::string& url);

// Stores the first URL of the list that converts and sends "file-opened"; the
// rest are ignored.
void handle_opened_urls(app_state::AppState& app, const std::vector<std::string>& urls);

lib::Result<nlohmann::ordered_json> take_opened_file(app_state::AppState& app, const lib::Args& args);

}  // namespace company
