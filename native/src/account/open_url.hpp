#pragma once
// open_url: opens a web page, or the link that adds the account to an
// authenticator app, with the desktop.
#include <nlohmann/json.hpp>

#include "app_state/command.hpp"

namespace account {

// Only secure web pages and authenticator links; the test is on the exact
// bytes, so a capitalised scheme or a leading space is refused.
bool is_openable_url(const std::string& url);

lib::Result<nlohmann::ordered_json> open_url(app_state::AppState& app, const lib::Args& args);

}  // namespace account
