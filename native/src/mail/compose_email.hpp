#pragma once
// compose_email: opens a new message in the user's e-mail application with
// recipients, subject, the plain-text body and the files to attach. The user
// sends it from there; nothing is sent by the application itself.
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app_state/command.hpp"

namespace mail {

inline constexpr const char* kNoEmailAppText =
    "Couldn't find an email app. Choose a default email app in your system settings.";
inline constexpr const char* kLineBreakInHeaderText =
    "An email's recipients and subject can't have line breaks in them.";
inline constexpr const char* kOnlyDocumentFilesText = "Only a document's PDF and its attachments can go with an email.";

// The addresses of a "to" text: split at ",", trimmed, empty ones dropped.
std::vector<std::string> recipients_of(std::string_view to);

lib::Result<nlohmann::ordered_json> compose_email(app_state::AppState& app, const lib::Args& args);

}  // namespace mail
