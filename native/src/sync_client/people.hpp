#pragma once
// People of a shared company: invitations by code, accepting one, and the
// hand-over of the company key to a member whose account key someone here
// checked by its fingerprint. The server never gets a key it could open: an
// invitation whose code it e-mails carries no key at all, and the invitee
// waits for the hand-over.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app_state/command.hpp"
#include "cipher/keyed.hpp"

namespace sync_client {

inline constexpr const char* kOpenCompanyFirstText = "Open the company first.";
inline constexpr const char* kShareFirstText = "Share this company first.";
inline constexpr const char* kCodeLengthText =
    "An invitation code is 12 letters and digits, like ABCD-EFGH-JKLM. Check the code and try again.";
inline constexpr const char* kNoCompanyInAnswerText = "The server didn't say which company you joined.";
inline constexpr const char* kCodeDidntOpenText =
    "The company's key in this invitation didn't open with the code. Ask for a new invitation.";
inline constexpr const char* kNotWaitingText = "They aren't waiting for this company's key any more.";
inline constexpr const char* kKeyChangedText =
    "Their key changed since you checked it. Check the fingerprint with them again.";

// The ASCII letters and digits of a typed code, letters upper-cased.
std::string normalized_invite_code(std::string_view typed);

struct InvitationSecrets {
  std::string proof;     // what the server checks: base64 of 32 bytes
  cipher::Key lock_key;  // what seals the company key inside the invitation
};
// Argon2id over the normalised code, then two labelled hashes of the result.
InvitationSecrets invitation_secrets(const std::string& normalized_code);

lib::Result<nlohmann::ordered_json> people_invite(app_state::AppState& app, const lib::Args& args);
lib::Result<nlohmann::ordered_json> people_accept(app_state::AppState& app, const lib::Args& args);
lib::Result<nlohmann::ordered_json> people_waiting_keys(app_state::AppState& app, const lib::Args& args);
lib::Result<nlohmann::ordered_json> people_give_key(app_state::AppState& app, const lib::Args& args);

}  // namespace sync_client
