#pragma once
// send_feedback: a message from the help menu's feedback form to the account
// server, signed in or not (with the sign-in token when there is one).
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "app_state/command.hpp"

namespace account {

// "Linux " and the PRETTY_NAME of the os-release file ("/etc/os-release",
// else "/usr/lib/os-release"), or "linux" when neither names one.
std::string feedback_system_text();
// The same from one os-release file's text.
std::string feedback_system_text(const std::string& os_release);

lib::Result<nlohmann::ordered_json> send_feedback(app_state::AppState& app, const lib::Args& args);

}  // namespace account
