#pragma once
// The login key: what travels wherever a request carries the account's
// password, so the server never learns the password as typed. It is an
// Argon2id hash of the password, salted from the account's e-mail address, so
// the same password gives the same key on every computer.
#include <string>
#include <string_view>

namespace app_state {
class AppState;
}

namespace account {

// The e-mail as the salt uses it: white space trimmed, lower case.
std::string normalized_email(std::string_view email);

// The key as standard base64 (44 characters). Slow and memory-hungry by
// design (64 MiB, 3 passes): call it on the runtime's blocking pool.
std::string login_key(std::string_view email, std::string_view password);

// Runs login_key on the blocking pool and waits for it.
std::string derive_login_key(app_state::AppState& app, std::string_view email, std::string_view password);

}  // namespace account
