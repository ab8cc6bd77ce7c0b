#pragma once
// The setup hook: runs once, after the main window exists and before the page is
// served, and decides what the page's first commands see.
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "lib/files.hpp"
#include "lib/result.hpp"

namespace app_state {
class AppState;
}

namespace app {

// Hands the modules what they take from the modules above them: company's
// open takes sync_client's shared-company steps. The program does it before
// anything else; so does every test application.
void connect_modules(app_state::AppState& app);

// Carries the data over from the earlier identifier (release build), decides
// FirstLaunch, loads the ask-each-time list, opens the launch company (or keeps
// a locked company's text in LockedAtLaunch) and starts the in-use watcher.
lib::Status setup_app(app_state::AppState& app);

// Decides FirstLaunch: true when none of "company.json" (configuration folder),
// "you.json" and "account.json" (data folder) exists in any form.
bool decide_first_launch(const app_state::AppState& app);

// Moves the folders of the earlier identifier into place of the configuration
// and data folders that hold no "company.json" yet, rebasing the paths in the
// carried "company.json". Problems go to stderr; start-up goes on.
void carry_over_data(const app_state::AppState& app);

// The carry-over of one folder: when the folder named `earlier_identifier`
// beside it exists and `new_folder` holds no "company.json", it takes the
// new folder's place (a new folder holding more than the window state is
// renamed aside first, never deleted).
void carry_over_folder(const std::filesystem::path& new_folder, const std::string& earlier_identifier);

// Opens the launch company; a failure other than a locked company opens the
// default database instead.
lib::Status open_launch_company(app_state::AppState& app);


// When `value` is a path text inside `old_folder` (compared component by
// component), puts `new_folder` in place of that part.
void rebase_recent_path(const std::filesystem::path& old_folder, const std::filesystem::path& new_folder,
                        nlohmann::ordered_json& value);

}  // namespace app
