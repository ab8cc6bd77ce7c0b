#pragma once
// The failure text of a company file whose key is not on this computer:
// "[locked] " followed by the Locked record as compact JSON.
#include <filesystem>
#include <string>

#include "cipher/header.hpp"

namespace app_state {
class AppState;
}

namespace cipher {

inline constexpr std::string_view kLockedPrefix = "[locked] ";

// The locked text of an encrypted file whose lock box is `unlock`.
std::string locked_error(const std::filesystem::path& path, const Unlock& unlock);

// For a locked text, the same record with its name taken from the recent
// companies list (when the path is listed); any other text unchanged.
std::string parse_locked_error(const app_state::AppState& app, const std::string& text);

bool is_locked_text(const std::string& text);

}  // namespace cipher
