#pragma once
// Backups of a company file: complete, compacted copies written by SQLite's
// VACUUM INTO into "backups/<stem>" in the application data folder, named
// "<stem> <YYYY-MM-DD HHMMSS> <kind>.wendbackup", the folder pruned to its 30
// newest files after each new one.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/pool.hpp"
#include "lib/result.hpp"
#include "platform/paths.hpp"

namespace app_state {
class AppState;
}

namespace company {

// The extension of a backup file (without its dot).
inline constexpr const char* kBackupExtension = "wendbackup";
// How many backups a folder keeps.
inline constexpr std::size_t kBackupsKept = 30;
// The newest backup may be this old (in whole seconds) before the daily one is due.
inline constexpr std::int64_t kDailyBackupSeconds = 86400;

// The kinds of backup, as they appear in the file names.
namespace backup_kind {
inline constexpr const char* daily = "daily";
inline constexpr const char* manual = "manual";
inline constexpr const char* before_upgrade = "before upgrade";
inline constexpr const char* before_encryption = "before encryption";
inline constexpr const char* before_restore = "before restore";
}  // namespace backup_kind

using platform::kNoCacheFolderText;
using platform::kNoDataFolderText;

// One entry of a backups folder.
struct BackupFile {
  std::string path;       // display text of the full path
  std::string file_name;  // invalid UTF-8 replaced by U+FFFD
  std::uint64_t size = 0; // the entry's own size (links not followed); 0 when unreadable
  std::filesystem::path location;  // the path itself, for the program's own use
};

// A path as text for the page and for messages: bytes that aren't UTF-8
// become U+FFFD.
std::string display_text(const std::filesystem::path& path);

// {"path", "file_name", "size"}.
nlohmann::ordered_json backup_file_json(const BackupFile& file);

// The stem that names a company's backups folder and backup files: the file
// name without what follows its last dot (a name whose only dot is its first
// character is its own stem), "company" when there is no file name or the stem
// isn't valid UTF-8.
std::string backup_stem(const std::filesystem::path& company_path);

// "backups/<stem>" in the application data folder, or the resolver's failure
// text. Nothing is created.
lib::Result<std::filesystem::path> backups_folder(const app_state::AppState& app,
                                                  const std::filesystem::path& company_path);

// The same, given the data folder itself (none: the resolver's failure text).
lib::Result<std::filesystem::path> backups_folder_in(
    const std::optional<std::filesystem::path>& data_folder,
    const std::filesystem::path& company_path);

// True for names whose extension is exactly "wendbackup" or "wendrosil".
bool is_backup_name(std::string_view file_name);

// Held while a backup is converted to an encrypted file, and while a folder's
// leftovers of such conversions are repaired, so a repair never takes a
// conversion's half-built copy for an abandoned one.
std::mutex& backup_conversion_mutex();

// The backups in `folder`, newest (greatest file name) first. What a cut-off
// conversion left in the folder is repaired first, so a backup moved aside as
// "….plain" is listed again under its own name. Never fails: an unreadable or
// missing folder gives an empty list.
std::vector<BackupFile> list_backup_files(const std::filesystem::path& folder);

// Writes a compacted copy of the company database to `target` on a connection
// of `pool`; a protected company file's copy gets a fresh header with the
// file's current lock box first. On failure no partial copy is left behind
// (except after a header write failure, whose text is answered unchanged).
lib::Status vacuum_into(const db::Pool& pool, const std::filesystem::path& company_path,
                        const std::filesystem::path& target);

// Makes one backup of `kind` in `folder` and prunes the folder to its 30
// newest backups; answers the new backup's path.
lib::Result<std::filesystem::path> make_backup(const db::Pool& pool,
                                               const std::filesystem::path& company_path,
                                               const std::filesystem::path& folder,
                                               const std::string& kind);

// The same, with `pool` open on the company as it stood earlier (a copy, a
// snapshot): the header of `header_file` (a protected file's, when it has
// one, as it was then) goes into the backup, whatever has become of the
// company file meanwhile (moved, converted), and the name is the company's.
lib::Result<std::filesystem::path> make_backup_of_copy(const db::Pool& pool,
                                                       const std::filesystem::path& company_path,
                                                       const std::filesystem::path& header_file,
                                                       const std::filesystem::path& folder,
                                                       const std::string& kind);

// The backups in `folder` that belong to the company of `company` (see
// is_backup_of), newest first. Company files of the same name share one
// folder, so the folder may hold another company's backups too.
std::vector<BackupFile> company_backup_files(const std::filesystem::path& folder, const db::Pool& company);

// True when the newest of the folder's backups for which `ours` holds is
// missing, unreadable, in the future, or at least 86,401 whole seconds old.
bool daily_backup_due(const std::filesystem::path& folder, const std::function<bool(const BackupFile&)>& ours);
// The same for the company of `company`'s own backups.
bool daily_backup_due(const std::filesystem::path& folder, const db::Pool& company);

}  // namespace company
