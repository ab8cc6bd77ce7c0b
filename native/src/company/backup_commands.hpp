#pragma once
// The commands that look after the open company's backups: list them, make one
// now, describe one, restore one over the company file, and restore one as a
// separate company file.
#include <filesystem>

#include <nlohmann/json.hpp>

#include "app_state/command.hpp"
#include "app_state/open_company.hpp"

namespace company {

// Answered when the restore would copy the company file over itself.
inline constexpr const char* kBackupIsCompanyText =
    "That's the company file itself, not a backup of it. Choose one of its backups.";

lib::Result<nlohmann::ordered_json> list_backups(app_state::AppState& app, const lib::Args& args);
lib::Result<nlohmann::ordered_json> backup_now(app_state::AppState& app, const lib::Args& args);
lib::Result<nlohmann::ordered_json> inspect_backup(app_state::AppState& app, const lib::Args& args);
lib::Result<nlohmann::ordered_json> restore_backup(app_state::AppState& app, const lib::Args& args);
lib::Result<nlohmann::ordered_json> restore_backup_as(app_state::AppState& app, const lib::Args& args);

// The work of restore_backup: replaces the company file with the backup and
// reopens it; answers the record now current.
lib::Result<app_state::OpenCompany> restore_backup_file(app_state::AppState& app, const std::filesystem::path& backup);

// Copies `from` to a temporary file beside `to`, syncs it and renames it to
// `to`: replacing what is there when `replace`, else failing when `to` exists.
// On failure nothing is left at the temporary name. The failure text is the
// system's.
lib::Status copy_file_into_place(const std::filesystem::path& from, const std::filesystem::path& to,
                                 bool replace);

// Renames the temporary file to `to` and syncs the folder; without `replace`
// an existing `to` is left alone and the rename fails. The temporary file is
// gone afterwards either way.
lib::Status move_into_place(const std::filesystem::path& temporary, const std::filesystem::path& to, bool replace);

// A name beside `path` that nothing uses yet: the path with ".tmp-" and a
// random number added.
std::filesystem::path temporary_path_beside(const std::filesystem::path& path);

// Forces the file's data to the disk; false when it can't be opened or synced.
bool sync_file(const std::filesystem::path& path);

// True when both paths lead to the same file (same device and inode).
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace company
