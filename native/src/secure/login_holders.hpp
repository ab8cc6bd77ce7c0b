#pragma once
// Companies on this computer protected "with my Wendrosil login": their key
// holder of kind "account" wraps the company key with the account's password
// as it was typed then. When that password changes, the companies must follow,
// or they keep opening only with the old one:
//
// - a change made in this program knows both passwords, and moves every such
//   company it can reach (the open one, and the recent ones not in use on
//   another computer) to the new password in the same command;
// - a sign-in or a reset knows only the new one: the companies it doesn't
//   open are marked (cipher/login_changed.hpp), so their unlock hint asks for
//   the earlier password, and their Protection settings offer to move them
//   once they are open and unlocked.
//
// The companies are those of the recent list and the open company, each
// read without being made the current company.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app_state/command.hpp"

namespace secure {

inline constexpr const char* kUnlockHereFirstText = "Unlock this company on this computer first.";
inline constexpr const char* kNoLoginHolderText = "This company doesn't unlock with your Wendrosil login.";

struct LoginCompany {
  std::filesystem::path path;
  std::string name;
};

// The companies on this computer that unlock with this account's password.
std::vector<LoginCompany> companies_with_login(app_state::AppState& app, const std::string& email);

// After the account's password was changed here from `old_password`: moves
// each such company whose holder opens with it to `new_password`, and marks
// the others. Failures only leave a company marked.
void move_login_companies(app_state::AppState& app, const std::string& email, std::string_view old_password,
                          std::string_view new_password);

// After a sign-in or a reset with `password`: marks the companies whose
// holder doesn't open with it, and clears the mark of those whose does.
void note_login_password(app_state::AppState& app, const std::string& email, std::string_view password);

// {password}: the open, unlocked company's login holder wrapped anew with the
// account's password as it is now (which the account server must accept).
lib::Result<nlohmann::ordered_json> secure_move_to_login(app_state::AppState& app, const lib::Args& args);

// → [{path, name}]: the companies on this computer that unlock with the
// signed-in account's password; empty when nobody is signed in.
lib::Result<nlohmann::ordered_json> login_companies(app_state::AppState& app, const lib::Args& args);

}  // namespace secure
