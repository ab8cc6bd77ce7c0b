#include "platform/paths.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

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

}  // namespace

std::optional<std::filesystem::path> home_folder() {
  if (auto home = absolute_env("HOME")) return home;
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && entry->pw_dir[0] == '/')
    return std::filesystem::path(entry->pw_dir);
  return std::nullopt;
}

AppFolders resolve_app_folders(const std::string& identifier) {
  AppFolders folders;
  if (auto base = base_folder("XDG_CONFIG_HOME", ".config")) folders.config = *base / identifier;
  if (auto base = base_folder("XDG_DATA_HOME", ".local/share")) folders.data = *base / identifier;
  if (auto base = base_folder("XDG_CACHE_HOME", ".cache")) folders.cache = *base / identifier;
  return folders;
}

}  // namespace platform
