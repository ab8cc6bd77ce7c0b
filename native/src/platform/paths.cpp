/*
 * Works out the user's and the application's folders from environment variables and the account
 * database, creating nothing. An environment value counts only when it is absolute; otherwise the
 * search falls back to a place under home_folder, which itself turns from HOME to the account
 * entry. The documents folder also depends on the user's user-dirs.dirs, whose setting is taken
 * only when it names an existing folder.
 */
#include "platform/paths.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace platform {

namespace {

std::optional<std::filesystem::path> absolute_env(const char* name) {
  const char* value = std::getenv(name);
  // The XDG rules ignore relative values.
  if (value && value[0] == '/') return std::filesystem::path(value);
  return std::nullopt;
}

std::optional<std::filesystem::path> base_folder(const char* variable, const char* under_home) {
  if (auto set = absolute_env(variable)) return set;
  if (auto home = home_folder()) return *home / under_home;
  return std::nullopt;
}

bool is_folder(const std::filesystem::path& path) {
  // The error_code overload makes a missing or unreadable path answer false instead of throwing.
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

// The quoted value of a `NAME="value"` line, or none when the line sets
// something else. The file is written by xdg-user-dirs-update and, by its own
// rules, holds only such lines, comments and blank lines.
std::optional<std::string> quoted_value(std::string line, const std::string& name) {
  const auto start = line.find_first_not_of(" \t");
  // The equals sign is part of the comparison, so a longer name such as XDG_DOCUMENTS_DIR_OLD
  // doesn't match.
  if (start == std::string::npos || line.compare(start, name.size() + 1, name + "=") != 0) return std::nullopt;
  line.erase(0, start + name.size() + 1);
  if (line.size() < 2 || line.front() != '"') return std::nullopt;
  const auto close = line.find('"', 1);
  if (close == std::string::npos) return std::nullopt;
  return line.substr(1, close - 1);
}

}  // namespace

std::optional<std::filesystem::path> documents_dir_setting(const std::string& text, const std::filesystem::path& home) {
  std::istringstream lines(text);
  std::optional<std::string> value;
  // The last setting wins, as when the shell reads the file.
  for (std::string line; std::getline(lines, line);)
    if (auto found = quoted_value(line, "XDG_DOCUMENTS_DIR")) value = found;
  if (!value) return std::nullopt;
  if (value->starts_with("$HOME")) {
    // "$HOME/Papers" leaves "/Papers" here.
    const std::string rest = value->substr(5);
    if (!rest.empty() && rest.front() != '/') return std::nullopt;  // $HOMEWORK is not under $HOME
    // The leading slash is dropped because joining an absolute path with / would replace home
    // altogether.
    return rest.empty() ? home : home / rest.substr(1);
  }
  if (value->starts_with("/")) return std::filesystem::path(*value);
  return std::nullopt;
}

std::optional<std::filesystem::path> documents_folder() {
  const auto home = home_folder();
  if (!home) return std::nullopt;
  const std::filesystem::path config = absolute_env("XDG_CONFIG_HOME").value_or(*home / ".config");
  std::ifstream file(config / "user-dirs.dirs");
  if (file) {
    std::stringstream text;
    text << file.rdbuf();
    if (auto setting = documents_dir_setting(text.str(), *home); setting && is_folder(*setting)) return setting;
  }
  // Reached when there is no readable setting and also when the setting names a folder that
  // doesn't exist.
  if (is_folder(*home / "Documents")) return *home / "Documents";
  return home;
}

std::optional<std::filesystem::path> home_folder() {
  if (auto home = absolute_env("HOME")) return home;
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && entry->pw_dir[0] == '/')
    return std::filesystem::path(entry->pw_dir);
  return std::nullopt;
}

AppFolders resolve_app_folders(const std::string& identifier) {
  AppFolders folders;
  // Each folder is resolved apart from the others: with XDG_DATA_HOME unset, HOME=/home/ann and
  // the identifier "app", data is /home/ann/.local/share/app, whatever the other variables hold.
  if (auto base = base_folder("XDG_CONFIG_HOME", ".config")) folders.config = *base / identifier;
  if (auto base = base_folder("XDG_DATA_HOME", ".local/share")) folders.data = *base / identifier;
  if (auto base = base_folder("XDG_CACHE_HOME", ".cache")) folders.cache = *base / identifier;
  return folders;
}

}  // namespace platform
