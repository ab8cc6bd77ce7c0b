#pragma once
// The account password and the account key pair that goes with it: a
// forgotten password is replaced with a code the server e-mails (and the
// reset signs this computer in), a known one is changed while signed in (the
// key pair re-locked with the new one, so the other computers can still open
// it), and the key pair can be set up again by hand.
#include <nlohmann/json.hpp>

#include "app_state/command.hpp"

namespace sign_in {

inline constexpr const char* kCodeSentText = "Check your email for a 6-digit code.";
inline constexpr const char* kKeyNotSetUpText = "Couldn't set up this computer's account key. Try again.";

lib::Result<nlohmann::ordered_json> account_forgot_password(app_state::AppState& app, const lib::Args& args);
lib::Result<nlohmann::ordered_json> account_reset_password(app_state::AppState& app, const lib::Args& args);
lib::Result<nlohmann::ordered_json> account_change_password(app_state::AppState& app, const lib::Args& args);
// Sets up this computer's account key pair with the account password (and
// the two-step code when the server asks for one). A server pair that neither
// the password nor this computer opens is replaced, unless "replace" is false:
// then nothing changes and the failure begins "[new-keys] ".
lib::Result<nlohmann::ordered_json> account_set_up_key(app_state::AppState& app, const lib::Args& args);

}  // namespace sign_in
