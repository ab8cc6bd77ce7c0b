#pragma once
// Where the application keeps its files: the configuration, data and cache
// folders named by the application identifier under the XDG base folders.
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// The text answered when a folder of the application can't be resolved.
inline constexpr const char* kNoDataFolderText = "Couldn't find the application's data folder.";
inline constexpr const char* kNoCacheFolderText = "Couldn't find the application's cache folder.";

struct AppFolders {
  std::optional<std::filesystem::path> config;  // company.json, wendrosil.db, .window-state.json
  std::optional<std::filesystem::path> data;    // you.json, account.json, device-id, backups
  std::optional<std::filesystem::path> cache;   // the read-only copies of the two views
};

// Resolves the folders from XDG_CONFIG_HOME / XDG_DATA_HOME / XDG_CACHE_HOME, each
// falling back to its standard place under HOME; a folder whose base can't be
// found stays unresolved. Nothing is created.
AppFolders resolve_app_folders(const std::string& identifier);

// The user's home folder, or none.
std::optional<std::filesystem::path> home_folder();

}  // namespace platform
