#include "company/backup_commands.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <random>
#include <system_error>

#include "app_state/app_state.hpp"
#include "company/backups.hpp"
#include "company/backups_compare.hpp"
#include "company/company_paths.hpp"
#include "company/connect.hpp"
#include "company/launch.hpp"
#include "company/open.hpp"
#include "lib/file_names.hpp"
#include "lib/files.hpp"

namespace company {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

constexpr const char* kNameTakenText = "A file with that name already exists. Choose a different name.";

std::string system_error_text(int error) { return std::error_code(error, std::generic_category()).message(); }

std::string in_use_text(const json& lock) {
  auto field = [&](const char* key) {
    auto it = lock.find(key);
    return it != lock.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  return field("user") + " has this company open on " + field("computer") +
         ". Restore it once they've closed it.";
}

bool backup_exists(const fs::path& backup) {
  std::error_code error;
  (void)fs::status(backup, error);
  return !error;
}

void sync_folder_of(const fs::path& path) {
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

lib::Status copy_contents(int from, int to) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(from, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return lib::fail(system_error_text(errno));
    }
    if (got == 0) return {};
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(to, buffer + done, static_cast<size_t>(got - done));
      if (put < 0) {
        if (errno == EINTR) continue;
        return lib::fail(system_error_text(errno));
      }
      done += put;
    }
  }
}

// Copies `from` into a new temporary file beside `to` and syncs it; answers
// the temporary file's path.
lib::Result<fs::path> copy_to_temporary(const fs::path& from, const fs::path& to) {
  const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0) return lib::fail(system_error_text(errno));
  const fs::path temporary = temporary_path_beside(to);
  const int target = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (target < 0) {
    const int error = errno;
    ::close(source);
    return lib::fail(system_error_text(error));
  }
  lib::Status copied = copy_contents(source, target);
  if (copied && ::fsync(target) != 0) copied = lib::fail(system_error_text(errno));
  ::close(source);
  ::close(target);
  if (!copied) {
    ::unlink(temporary.c_str());
    return copied.failure();
  }
  return temporary;
}

}  // namespace

lib::Status move_into_place(const fs::path& temporary, const fs::path& to, bool replace) {
  int result = replace ? ::rename(temporary.c_str(), to.c_str())
                       : ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  if (result != 0 && !replace && errno == EINVAL) {
    // A file system without RENAME_NOREPLACE: a hard link refuses an existing
    // name just the same.
    result = ::link(temporary.c_str(), to.c_str());
    if (result == 0) ::unlink(temporary.c_str());
  }
  if (result != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return lib::fail(system_error_text(error));
  }
  sync_folder_of(to);
  return {};
}

namespace {

// Deletes the journal files SQLite keeps beside a database.
lib::Status delete_journal_files(const fs::path& company_path) {
  for (const char* suffix : {"-wal", "-shm"}) {
    const fs::path journal(company_path.string() + suffix);
    std::error_code error;
    if (!lib::entry_exists(journal)) continue;
    fs::remove(journal, error);
    if (error) return lib::fail(error.message());
  }
  return {};
}

bool lies_directly_in(const fs::path& file, const fs::path& folder) {
  return file.has_parent_path() && lib::same_path(file.parent_path(), folder);
}

// Checks the backup belongs to the open company. A backup in the company's
// own backups folder passes when it compares as this company or shares its
// history's beginning (the folder is shared by every company file of the same
// name); one from elsewhere must compare as "same", "older", "newer" or "empty".
lib::Status check_backup_of_company(const fs::path& backup, const app_state::OpenCompany& record,
                                    const fs::path& folder) {
  const bool own_folder = lies_directly_in(backup, folder);
  if (own_folder && is_backup_of(backup, *record.pool)) return {};
  auto summary = compare_backup(backup, record.pool);
  if (!summary) return summary.failure();
  if (relation_is_this_company(summary->relation)) return {};
  return lib::fail("That's a backup of " + summary->company + ", not of " + record.name +
                   ". Use Restore as a separate company instead.");
}

// Reopens the company file after a failed restore; answers the restore's
// failure, or the reopening's when that fails too.
lib::Failure reopen_after_failure(app_state::AppState& app, const fs::path& company_path, lib::Failure failure) {
  auto reopened = open_company(app, company_path, false);
  if (!reopened) return reopened.failure();
  return failure;
}

// The record of the company a restore works on: the open company, or, while a
// backup is viewed, the company file the application opens at launch.
lib::Result<app_state::OpenCompany> company_to_restore(app_state::AppState& app) {
  auto record = app_state::company_snapshot(app);
  if (!record) return record;
  if (record->in_use_by) return lib::fail(in_use_text(*record->in_use_by));
  if (!record->read_only) return record;
  auto launch = company_at_launch(app);
  if (!launch) return launch.failure();
  auto reopened = open_company(app, fs::path(*launch), false);
  if (!reopened) return reopened;
  if (reopened->in_use_by) return lib::fail(in_use_text(*reopened->in_use_by));
  return reopened;
}

// Swaps the prepared copy of the backup in for the company file, which is
// closed. The replaced file stays reachable under a name of its own until the
// restored file has opened, so a failure can put it back unchanged.
lib::Result<app_state::OpenCompany> swap_in_and_open(app_state::AppState& app, const fs::path& company_path,
                                          const fs::path& prepared) {
  if (auto journals = delete_journal_files(company_path); !journals) {
    ::unlink(prepared.c_str());
    return reopen_after_failure(app, company_path, journals.failure());
  }
  const fs::path kept_aside = temporary_path_beside(company_path);
  const bool have_original = ::link(company_path.c_str(), kept_aside.c_str()) == 0;
  if (auto moved = move_into_place(prepared, company_path, true); !moved) {
    if (have_original) ::unlink(kept_aside.c_str());
    return reopen_after_failure(app, company_path, lib::fail("Couldn't restore: " + moved.error()));
  }
  auto opened = open_company(app, company_path, false);
  if (!opened && have_original) {
    // The restored file won't open (a newer program's backup, a file whose
    // key isn't here): put the company file back as it was.
    std::error_code ignored;
    fs::remove(fs::path(company_path.string() + "-journal"), ignored);
    if (::rename(kept_aside.c_str(), company_path.c_str()) == 0)
      return reopen_after_failure(app, company_path, opened.failure());
  }
  if (have_original) ::unlink(kept_aside.c_str());
  return opened;
}

}  // namespace

fs::path temporary_path_beside(const fs::path& path) {
  std::random_device random;
  return fs::path(path.string() + ".tmp-" + std::to_string(random()) + "-" + std::to_string(::getpid()));
}

bool sync_file(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

bool same_file(const fs::path& a, const fs::path& b) {
  struct stat first {}, second {};
  if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

lib::Status copy_file_into_place(const fs::path& from, const fs::path& to, bool replace) {
  auto temporary = copy_to_temporary(from, to);
  if (!temporary) return temporary.failure();
  return move_into_place(*temporary, to, replace);
}

lib::Result<json> list_backups(app_state::AppState& app, const lib::Args&) {
  auto record = app_state::company_snapshot(app);
  if (!record) return record.failure();
  auto folder = backups_folder(app, record->path);
  if (!folder) return folder.failure();
  json list = json::array();
  for (const auto& file : company_backup_files(*folder, *record->pool)) list.push_back(backup_file_json(file));
  return list;
}

lib::Result<json> backup_now(app_state::AppState& app, const lib::Args&) {
  auto record = app_state::company_snapshot(app);
  if (!record) return record.failure();
  auto folder = backups_folder(app, record->path);
  if (!folder) return folder.failure();
  auto made = make_backup(*record->pool, record->path, *folder, backup_kind::manual);
  if (!made) return made.failure();
  return json(display_text(*made));
}

namespace {

// Compares with the company file the application opens at launch, through a
// read-only connection of its own.
lib::Result<BackupSummary> compare_with_launch_company(app_state::AppState& app, const fs::path& backup) {
  auto launch = company_at_launch(app);
  if (!launch) return launch.failure();
  auto options = company_connect_options(fs::path(*launch));
  if (!options) return options.failure();
  options->read_only = true;
  options->create_if_missing = false;
  auto pool = db::connect_pool(*options);
  if (!pool) return pool.failure();
  std::optional<std::string> name;
  if (auto lease = pool->acquire()) {
    auto value = (*lease)->query_value("SELECT name FROM company WHERE id = 1");
    if (value && value->is_string()) name = value->get<std::string>();
  }
  auto summary = compare_backup(backup, *pool);
  pool->close();
  if (!summary) return summary;
  summary->current_company = name;
  return summary;
}

}  // namespace

lib::Result<json> inspect_backup(app_state::AppState& app, const lib::Args& args) {
  const fs::path backup(args.text("path"));
  if (auto full = lib::require_full_path(backup); !full) return full.failure();
  auto record = app_state::company_snapshot(app);
  lib::Result<BackupSummary> summary = lib::fail("");
  if (record && !record->read_only) {
    summary = compare_backup(backup, record->pool);
    if (summary) summary->current_company = record->name;
  } else {
    summary = compare_with_launch_company(app, backup);
  }
  if (!summary) return summary.failure();
  return backup_summary_json(*summary);
}

lib::Result<app_state::OpenCompany> restore_backup_file(app_state::AppState& app, const fs::path& backup) {
  // The whole close, replace and reopen runs as one switch of the company.
  std::lock_guard switching(app.company_switch);
  auto record = company_to_restore(app);
  if (!record) return record;
  const fs::path company_path(record->path);
  auto folder = backups_folder(app, company_path);
  if (!folder) return folder.failure();
  if (!backup_exists(backup)) return lib::fail(kBackupMissingText);
  if (same_file(backup, company_path)) return lib::fail(kBackupIsCompanyText);
  if (auto belongs = check_backup_of_company(backup, *record, *folder); !belongs) return belongs.failure();
  if (auto saved = make_backup(*record->pool, company_path, *folder, backup_kind::before_restore); !saved)
    return saved.failure();

  // Copied beside the company file while it is still open: a failure here
  // leaves the company open and untouched.
  auto prepared = copy_to_temporary(backup, company_path);
  if (!prepared) return lib::fail("Couldn't restore: " + prepared.error());
  close_current_company(app);
  return swap_in_and_open(app, company_path, *prepared);
}

lib::Result<json> restore_backup(app_state::AppState& app, const lib::Args& args) {
  const fs::path backup(args.text("backupPath"));
  if (auto full = lib::require_full_path(backup); !full) return full.failure();
  auto restored = restore_backup_file(app, backup);
  if (!restored) return restored.failure();
  return company_info(*restored);
}

lib::Result<json> restore_backup_as(app_state::AppState& app, const lib::Args& args) {
  const fs::path backup(args.text("backupPath"));
  const fs::path target = with_company_extension(fs::path(args.text("path")));
  for (const fs::path& path : {backup, target})
    if (auto full = lib::require_full_path(path); !full) return full.failure();
  if (!backup_exists(backup)) return lib::fail(kBackupMissingText);
  if (lib::entry_exists(target)) return lib::fail(kNameTakenText);
  if (auto copied = copy_file_into_place(backup, target, false); !copied)
    return lib::fail("Couldn't copy the backup: " + copied.error());
  std::lock_guard switching(app.company_switch);
  auto opened = open_company(app, target, false);
  if (!opened) return opened.failure();
  return company_info(*opened);
}

}  // namespace company
