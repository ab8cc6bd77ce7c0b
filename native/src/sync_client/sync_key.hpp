#pragma once
// The company sync key: 32 random bytes per shared company that seal its
// change sets and snapshots. This computer keeps it in the system keyring (one
// item per company, account and server) and in a process-wide cache; the
// server keeps copies sealed to each member's account key only.
#include <optional>
#include <string>

#include "cipher/keyed.hpp"
#include "lib/result.hpp"
#include "platform/keyring.hpp"

namespace app_state {
class AppState;
}

namespace sync_client {

inline constexpr const char* kNoAccountKeyText =
    "This computer doesn't have your account's key yet. Enter your Wendrosil password to set it up.";
inline constexpr const char* kKeyDamagedText = "The company's sync key came back damaged.";
inline constexpr const char* kNotLockedForYouText =
    "This company's sync key wasn't locked for your account's current key. Ask its owner to share it with you "
    "again.";
inline constexpr const char* kNotSharedWithYouText = "This company isn't shared with your Wendrosil account.";

// "{ref} for {e-mail} at {server_url}"; none while nobody is signed in.
std::optional<std::string> sync_key_label(const app_state::AppState& app, const std::string& company_ref);

// The keyring item of the company's key, or the sign-in text.
lib::Result<platform::KeyringItem> sync_key_item(const app_state::AppState& app, const std::string& company_ref);

void remember_sync_key(const app_state::AppState& app, const std::string& company_ref, const cipher::Key& key);

// A locked_key of the company list opened with this computer's account key.
lib::Result<cipher::Key> open_locked_sync_key(app_state::AppState& app, const std::string& locked_key);

// Into the cache first, then the keyring.
lib::Status save_sync_key(const app_state::AppState& app, const std::string& company_ref, const cipher::Key& key);

// The cache, then the keyring, then the server's copy for this account.
lib::Result<cipher::Key> fetch_company_key(app_state::AppState& app, const std::string& company_ref);

}  // namespace sync_client
