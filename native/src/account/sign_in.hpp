#pragma once
// The sign-in token of the online account: an opaque text the server hands out
// at sign-in and that every signed request carries as its bearer token. It is
// never shown, logged or written to "account.json".
//
// The token lives in the system keyring as the password of the item
// "{product} server" / "{e-mail} at {server_url}", so a different server or
// e-mail in the account file finds no token. One entry of it is cached in
// memory: the identity last looked up and the token found for it (or none).
// Signing in stores the token; signing out or a 401 reply forgets it.
#include <optional>
#include <string>

#include "account/account_config.hpp"
#include "lib/result.hpp"
#include "platform/keyring.hpp"

namespace app_state {
class AppState;
}

namespace account {

inline constexpr const char* kNotSignedInText = "Not signed in.";

// The keyring item that holds the token of the account the file names; a file
// without e-mail names no account and fails with "Not signed in.".
lib::Result<platform::KeyringItem> sign_in_entry(const app_state::AppState& app, const AccountConfig& config);

// The token of the account the file names, or none (no e-mail, no item, or a
// keyring that can't be read). The keyring is read only when the cache holds
// another identity; the lock is held across the read, so concurrent first
// lookups read it one after the other.
std::optional<std::string> sign_in_token(const app_state::AppState& app, const AccountConfig& config);

// Puts the token (none: no token) into the cache for the file's identity.
void cache_sign_in_token(const AccountConfig& config, std::optional<std::string> token);

// Deletes the token's keyring item (a failure is ignored) and caches none.
void forget_sign_in(const app_state::AppState& app, const AccountConfig& config);

}  // namespace account
