#pragma once
// Switching a company's protection on, changing how it is unlocked, and
// telling the protection screens where it stands. Protection makes the
// company key, wraps it for the chosen password (or the online account's) and
// for a recovery code shown once, and rewrites every sensitive value in
// protected form. The key itself never changes afterwards: a new password
// only replaces its holder, so older backups keep opening with the old one
// and the recovery code stays good.
#include <nlohmann/json.hpp>

#include "app_state/command.hpp"

namespace secure {

inline constexpr const char* kReadOnlyBackupText = "This is a backup opened read-only.";
inline constexpr const char* kAlreadyProtectedText = "This company file is already protected.";
inline constexpr const char* kShortPasswordText = "Use a password of at least 10 characters.";
inline constexpr const char* kChooseHowToProtectText = "Choose how to protect it.";
inline constexpr const char* kChooseHowToUnlockText = "Choose how to unlock it.";

// {kind: "password" | "account", password} → {recovery_key, encrypted}.
lib::Result<nlohmann::ordered_json> secure_enable(app_state::AppState& app, const lib::Args& args);

// {secret: the current password or recovery code, kind, password} → null.
lib::Result<nlohmann::ordered_json> secure_change_password(app_state::AppState& app, const lib::Args& args);

// → {enabled, unlocked, holders, plain, file_encrypted, ask_each_time}, and
// login_changed: true when its Wendrosil-login holder still wants the
// account's earlier password.
lib::Result<nlohmann::ordered_json> secure_status(app_state::AppState& app, const lib::Args& args);

}  // namespace secure
