#pragma once
// The back end's own open and save panels for the user's files (statements,
// documents, exports, payment files). Every path the user chooses is registered
// as picked before it is answered; company files use the window's own dialogs
// instead and are never registered.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app_state/command.hpp"

namespace picked {

// {multiple, filterName?, extensions?}: the chosen paths, [] when cancelled.
lib::Result<nlohmann::ordered_json> pick_open_paths(app_state::AppState& app, const lib::Args& args);
// {fileName, filterName, extensions}: the chosen path, null when cancelled.
lib::Result<nlohmann::ordered_json> pick_save_path(app_state::AppState& app, const lib::Args& args);

// The chosen save path made to carry one of the extensions: kept when its
// extension is one of them (any letter case), otherwise the first extension is
// added to the whole name ("Q1 report.xlsx" -> "Q1 report.xlsx.csv"). An empty
// list keeps any name.
std::string with_allowed_extension(const std::string& chosen, const std::vector<std::string>& extensions);

}  // namespace picked
