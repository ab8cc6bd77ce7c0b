#include "company/backups.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>

#include "app_state/app_state.hpp"
#include "cipher/conversion.hpp"
#include "cipher/header.hpp"
#include "company/backup_commands.hpp"
#include "company/backups_compare.hpp"
#include "company/connect.hpp"
#include "lib/file_names.hpp"
#include "lib/files.hpp"

namespace company {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

// What follows the last dot of a name, unless that dot is its first character.
std::string extension_of(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return std::string(name.substr(dot + 1));
}

std::string quoted_sql_text(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    quoted += c;
    if (c == '\'') quoted += '\'';
  }
  return quoted + "'";
}

lib::Result<std::string> local_date_time(const db::Pool& pool) {
  auto lease = pool.acquire();
  if (!lease) return lease.failure();
  auto value = (*lease)->query_value("SELECT strftime('%Y-%m-%d %H%M%S', 'now', 'localtime')");
  if (!value) return value.failure();
  if (!value->is_string()) return lib::fail("The database gave no date and time.");
  return value->get<std::string>();
}

// The first free name "<stem> <date time> <kind>.wendbackup", then with " 2",
// " 3", … before the dot.
fs::path free_backup_path(const fs::path& folder, const std::string& stem,
                          const std::string& date_time, const std::string& kind) {
  const std::string base = stem + " " + date_time + " " + kind;
  fs::path chosen = folder / (base + "." + kBackupExtension);
  for (int n = 2; lib::entry_exists(chosen); ++n)
    chosen = folder / (base + " " + std::to_string(n) + "." + kBackupExtension);
  return chosen;
}

// Deletes this company's backups beyond the 30 newest. The folder is named
// by the file's stem only, so two company files of the same name share it:
// only the backups that compare as this company count and are deleted.
lib::Status prune(const db::Pool& pool, const fs::path& folder, const fs::path& newest) {
  const auto files = list_backup_files(folder);
  if (files.size() <= kBackupsKept) return {};
  std::size_t kept = 0;
  for (const auto& file : files) {
    const fs::path& path = file.location;
    const bool ours = path == newest || is_backup_of(path, pool);
    if (!ours) continue;
    if (kept < kBackupsKept) {
      ++kept;
      continue;
    }
    std::error_code error;
    fs::remove(path, error);
    if (error) return lib::fail(error.message());
  }
  return {};
}

}  // namespace

std::string display_text(const fs::path& path) { return lib::lossy_text(path.string()); }

json backup_file_json(const BackupFile& file) {
  return json{{"path", file.path}, {"file_name", file.file_name}, {"size", file.size}};
}

std::string backup_stem(const fs::path& company_path) {
  const std::string name = company_path.filename().string();
  if (name.empty()) return "company";
  const auto dot = name.rfind('.');
  std::string stem = (dot == std::string::npos || dot == 0) ? name : name.substr(0, dot);
  if (stem.empty() || !lib::is_valid_utf8(stem)) return "company";
  return stem;
}

lib::Result<fs::path> backups_folder_in(const std::optional<fs::path>& data_folder,
                                        const fs::path& company_path) {
  if (!data_folder) return lib::fail(kNoDataFolderText);
  return *data_folder / "backups" / backup_stem(company_path);
}

lib::Result<fs::path> backups_folder(const app_state::AppState& app, const fs::path& company_path) {
  return backups_folder_in(app.folders.data, company_path);
}

bool is_backup_name(std::string_view file_name) {
  const std::string extension = extension_of(file_name);
  return extension == kBackupExtension || extension == kCompanyExtension;
}

std::mutex& backup_conversion_mutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<BackupFile> list_backup_files(const fs::path& folder) {
  {
    std::lock_guard converting(backup_conversion_mutex());
    cipher::recover_conversions_in_folder(folder);
  }
  std::vector<BackupFile> files;
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return files;
  for (auto it = entries; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    const std::string name = it->path().filename().string();
    if (!is_backup_name(name)) continue;
    BackupFile file;
    file.location = it->path();
    file.path = lib::lossy_text(it->path().string());
    file.file_name = lib::lossy_text(name);
    struct stat status {};
    if (::lstat(it->path().c_str(), &status) == 0) file.size = static_cast<std::uint64_t>(status.st_size);
    files.push_back(std::move(file));
  }
  // Every name starts with the same stem and then the date and time, so the
  // greatest name is the newest backup.
  std::stable_sort(files.begin(), files.end(),
                   [](const BackupFile& a, const BackupFile& b) { return a.file_name > b.file_name; });
  return files;
}

lib::Status vacuum_into(const db::Pool& pool, const fs::path& company_path, const fs::path& target) {
  // Built under a temporary name and renamed to the target only once it is
  // complete and on the disk: a crash, a power cut or a full disk never
  // leaves a file named like a backup that doesn't open.
  const fs::path building = temporary_path_beside(target);
  auto give_up = [&](lib::Failure failure) {
    std::error_code ignored;
    fs::remove(building, ignored);
    return failure;
  };
  // A protected file's copy starts with a fresh header carrying the file's
  // current lock box, so it opens with the same key; SQLite then writes the
  // database behind it through the company file VFS.
  if (const auto read = cipher::read_company_header(company_path); read.has_header())
    if (auto header = cipher::write_company_header(building, read.unlock); !header) return give_up(header.failure());
  auto lease = pool.acquire();
  lib::Status done = lease ? (*lease)->exec("VACUUM INTO " + quoted_sql_text(building.string()))
                           : lib::Status(lease.failure());
  if (done && !sync_file(building)) done = lib::fail(std::error_code(errno, std::generic_category()).message());
  if (!done) return give_up(lib::fail("Backup failed: " + done.error()));
  if (auto placed = move_into_place(building, target, false); !placed)
    return give_up(lib::fail("Backup failed: " + placed.error()));
  return {};
}

lib::Result<fs::path> make_backup(const db::Pool& pool, const fs::path& company_path,
                                  const fs::path& folder, const std::string& kind) {
  return make_backup_of_copy(pool, company_path, company_path, folder, kind);
}

lib::Result<fs::path> make_backup_of_copy(const db::Pool& pool, const fs::path& company_path,
                                          const fs::path& header_file, const fs::path& folder,
                                          const std::string& kind) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return lib::fail(error.message());
  auto date_time = local_date_time(pool);
  if (!date_time) return date_time.failure();
  const fs::path chosen = free_backup_path(folder, backup_stem(company_path), *date_time, kind);
  if (auto copied = vacuum_into(pool, header_file, chosen); !copied) return copied.failure();
  if (auto pruned = prune(pool, folder, chosen); !pruned) return pruned.failure();
  return chosen;
}

std::vector<BackupFile> company_backup_files(const fs::path& folder, const db::Pool& company) {
  auto files = list_backup_files(folder);
  std::erase_if(files, [&](const BackupFile& file) { return !is_backup_of(file.location, company); });
  return files;
}

bool daily_backup_due(const fs::path& folder, const db::Pool& company) {
  return daily_backup_due(folder, [&](const BackupFile& file) { return is_backup_of(file.location, company); });
}

bool daily_backup_due(const fs::path& folder, const std::function<bool(const BackupFile&)>& ours) {
  const auto files = list_backup_files(folder);
  const auto newest = std::find_if(files.begin(), files.end(), ours);
  if (newest == files.end()) return true;
  struct stat status {};
  if (::stat(newest->location.c_str(), &status) != 0) return true;
  const auto modified = std::chrono::system_clock::time_point(
      std::chrono::seconds(status.st_mtim.tv_sec) +
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::nanoseconds(status.st_mtim.tv_nsec)));
  const auto now = std::chrono::system_clock::now();
  if (modified > now) return true;
  const auto whole_seconds = std::chrono::duration_cast<std::chrono::seconds>(now - modified).count();
  return whole_seconds > kDailyBackupSeconds;
}

}  // namespace company
