#pragma once
// Signing this computer in to an online account (or signing up), and out
// again. A sign-in that needs a second step fails with a text that begins with
// "[code] " (ask for the authenticator code) or "[email-code] " (ask for the
// code from the e-mail); the screen asks for it and calls again.
#include <string>

#include <nlohmann/json.hpp>

#include "account/account_config.hpp"
#include "account/server.hpp"
#include "app_state/command.hpp"

namespace sign_in {

inline constexpr const char* kPasswordTooShortText = "Use a password of at least 10 characters.";
inline constexpr const char* kNoTokenText = "The server didn't send a sign-in token.";
inline constexpr const char* kDeviceName = "Wendrosil for Linux";
inline constexpr size_t kPasswordMinCharacters = 10;

inline constexpr const char* kCodePrefix = "[code] ";
inline constexpr const char* kEmailCodePrefix = "[email-code] ";

// Whether a new password is under the minimum, counted in characters.
bool is_too_short_password(std::string_view password);

// The end every sign-in shares (sign-in, sign-up, password reset): a 2xx reply
// stores its token and its user in the account file, sets up this
// computer's account key pair with the password typed, fills in the
// person's name and answers the account status; another reply becomes the
// server's sentence, with the prefix of the code it asks for.
lib::Result<nlohmann::ordered_json> complete_sign_in(app_state::AppState& app, const account::AccountConfig& loaded,
                                                     const account::JsonReply& reply, std::string_view password);

// The commands.
lib::Result<nlohmann::ordered_json> account_sign_in(app_state::AppState& app, const lib::Args& args);
lib::Result<nlohmann::ordered_json> account_sign_out(app_state::AppState& app, const lib::Args& args);
lib::Result<nlohmann::ordered_json> account_signup_info(app_state::AppState& app, const lib::Args& args);

}  // namespace sign_in
