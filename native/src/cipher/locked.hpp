#pragma once
// The failure text of a company file whose key is not on this computer:
// "[locked] " followed by the Locked record as compact JSON.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "cipher/header.hpp"
#include "cipher/login_changed.hpp"

namespace cipher {

inline constexpr std::string_view kLockedPrefix = "[locked] ";

// The locked text of an encrypted file whose lock box is `unlock`.
std::string locked_error(const std::filesystem::path& path, const Unlock& unlock);

// The name a list of companies shows for a file path (the recent companies,
// which company keeps), or none when the path isn't listed.
using ListedName = std::function<std::optional<std::string>(const std::string& path)>;

// For a locked text, the same record with its name taken from `listed_name`
// (when the path is listed) and, when its Wendrosil-login holder still wants
// the account's earlier password (the list in `data_folder`),
// "login_changed": true; any other text unchanged.
std::string parse_locked_error(const std::string& text, const ListedName& listed_name, const DataFolder& data_folder);

bool is_locked_text(const std::string& text);

}  // namespace cipher
