#pragma once
// Checking the online account's password without signing this computer in
// again: before the account password becomes a way into a company file, the
// server must confirm it is the account's password.
#include <string>
#include <string_view>

#include "lib/result.hpp"

namespace app_state {
class AppState;
}

namespace account {

inline constexpr const char* kNotTheAccountPasswordText = "That isn't the password for your Wendrosil account.";

// The signed-in account's e-mail when the server accepts the password (a
// sign-in that succeeds, or one that only asks for the two-step code), else
// one sentence. Only the login key travels; the typed password never does,
// not even when the server asks for it to move the account off an older
// login scheme. A session the check opened is closed again. Stores nothing.
lib::Result<std::string> check_account_password(app_state::AppState& app, std::string_view password);

}  // namespace account
