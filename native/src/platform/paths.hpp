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

// Where the file panels start and where a bare file name is put: the
// documents folder the user's XDG_DOCUMENTS_DIR names in user-dirs.dirs (in
// $XDG_CONFIG_HOME, else ~/.config), else ~/Documents, else the home folder;
// each only when it is an existing folder. None without a home folder.
std::optional<std::filesystem::path> documents_folder();

// The value of XDG_DOCUMENTS_DIR in the text of a user-dirs.dirs file, with a
// leading $HOME replaced by `home`; none when the file doesn't set it or sets
// it to something other than an absolute path or one under $HOME.
std::optional<std::filesystem::path> documents_dir_setting(const std::string& text, const std::filesystem::path& home);

}  // namespace platform
