#pragma once
// Putting a company's books somewhere else: moving the open company file (and
// its attachments folder) into another folder and reopening it there, and
// saving an independent copy of the open company that shares none of its
// sync history.
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "app_state/command.hpp"

namespace company {

inline constexpr const char* kOnlyOpenForChangesText =
    "Only a company that's open for changes on this computer can be moved.";
inline constexpr const char* kNoFileNameText = "That company file has no name.";
inline constexpr const char* kAlreadyInFolderText = "The company is already in that folder.";
inline constexpr const char* kCompanyAlreadyThereText =
    "There's already a company with that name in that folder.";
inline constexpr const char* kCopyIncompleteText = "Couldn't move the company: the copy wasn't complete.";
inline constexpr const char* kChooseDifferentFileText = "Choose a different file than the one that's open.";

lib::Result<nlohmann::ordered_json> move_company_file(app_state::AppState& app, const lib::Args& args);
lib::Result<nlohmann::ordered_json> save_company_copy(app_state::AppState& app, const lib::Args& args);

// The move's first step, before any file moves: the new path becomes the last
// opened company and joins the recent list after the old path, which stays
// listed. A start after a crash anywhere in the move then opens the company
// where its file is.
lib::Status note_move_target(app_state::AppState& app, const std::filesystem::path& from, const std::filesystem::path& to);

// A new company reference: 16 random bytes as 32 lower-case hex digits in
// groups of 8, 4, 4, 4 and 12 joined by "-".
std::string new_company_ref();

}  // namespace company
