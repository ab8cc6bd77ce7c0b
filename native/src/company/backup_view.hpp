#pragma once
// Looking at a backup without restoring it: a read-only copy of the backup
// becomes the current company until another company is opened.
#include <nlohmann/json.hpp>

#include "app_state/command.hpp"

namespace company {

inline constexpr const char* kBackupFromNewerAppText =
    "That backup was made by a newer version of Wendrosil. Update Wendrosil to open it.";

// The folder in the application's cache that holds the copy being viewed.
inline constexpr const char* kBackupViewFolder = "backup view";

lib::Result<nlohmann::ordered_json> view_backup(app_state::AppState& app, const lib::Args& args);
lib::Result<nlohmann::ordered_json> close_backup_view(app_state::AppState& app, const lib::Args& args);

}  // namespace company
