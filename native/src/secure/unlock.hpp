#pragma once
// Unlocking: putting a protected company's key on this computer from a
// password or recovery key typed by the person. unlock_company_file does it
// for an encrypted file that can't open yet (the caller opens it again
// afterwards); secure_unlock for the open company whose protected values are
// locked.
#include <nlohmann/json.hpp>

#include "app_state/command.hpp"

namespace secure {

inline constexpr const char* kNotEncryptedFileText = "That file isn't an encrypted company file.";
inline constexpr const char* kSharedCopyText =
    "This is a shared company's copy: sign in to the Wendrosil account it's shared with to open it.";
inline constexpr const char* kWrongSecretText = "That password or recovery key doesn't unlock this company file.";
inline constexpr const char* kNotProtectedText = "This company file isn't protected.";

// {path, secret, remember?} → null. Remember true keeps the key in the
// keyring from now on, false makes the company ask each time, absent keeps
// the file's current choice. Does not open the company.
lib::Result<nlohmann::ordered_json> unlock_company_file(app_state::AppState& app, const lib::Args& args);

// {secret} → null: the open company's key goes to the keyring (unless it
// asks each time), the key cache and SecureState.
lib::Result<nlohmann::ordered_json> secure_unlock(app_state::AppState& app, const lib::Args& args);

}  // namespace secure
