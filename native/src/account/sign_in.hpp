#pragma once
// The sign-in token of the online account: an opaque text the server hands out
// at sign-in and that every signed request carries as its bearer token. It is
// never shown, logged or written to "account.json".
//
// The tokens are held for the life of the process, keyed by the account
// identity "{e-mail} at {server_url}", so a different server or e-mail in the
// account file finds no token. Signing in stores the token here; a sign-out or
// a 401 reply forgets it.
#include <optional>
#include <string>

#include "account/account_config.hpp"

namespace account {

// The token of the account the file names, or none (no e-mail, or no token).
std::optional<std::string> sign_in_token(const AccountConfig& config);

// Remembers the token (none forgets it) for the account the file names; a
// file without e-mail names no account, and nothing is kept for it.
void cache_sign_in_token(const AccountConfig& config, std::optional<std::string> token);

// Forgets the token of the account the file names.
void forget_sign_in(const AccountConfig& config);

}  // namespace account
