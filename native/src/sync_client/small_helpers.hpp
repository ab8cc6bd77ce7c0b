#pragma once
// Small helpers the sync client's files share (one translation unit holds
// them all, so each lives here once).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

namespace sync_client {

// White space (space, tab, CR, LF) removed from both ends.
inline std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Unix time in whole seconds; 0 for a clock before 1970.
inline std::int64_t now_seconds() {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return seconds < 0 ? 0 : seconds;
}

// Removes a file that may not be there.
inline void remove_quietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace sync_client
