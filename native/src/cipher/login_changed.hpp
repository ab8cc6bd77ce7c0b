#pragma once
// Companies whose "Wendrosil login" key holder still wraps the account's
// earlier password. A password changed in this program moves such a company
// to the new password at once; a password reset (the old one unknown here),
// or changed on another computer, can't, so the company keeps opening with
// the earlier password, or the recovery key, until it is moved from its
// Protection settings. The unlock hint and those settings say so. The key
// ids live in "login-changed.json" in the data folder: one compact JSON array.
#include <filesystem>
#include <optional>
#include <string>

#include "lib/result.hpp"

namespace cipher {

// The application's data folder, where the list is kept; none when unknown.
using DataFolder = std::optional<std::filesystem::path>;

// True when the company of this key id still opens with the login's earlier
// password. A missing or unreadable file means none does.
bool login_changed(const DataFolder& data_folder, const std::string& key_id);

// Adds or removes the key id and rewrites the file; the failure is the file
// system's text.
lib::Status set_login_changed(const DataFolder& data_folder, const std::string& key_id, bool changed);

}  // namespace cipher
