#pragma once
// The daily backup, made after the open has answered. Before it answers, the
// open takes a snapshot of the company file as it stands (so nothing saved
// after the open is in the backup); a thread of its own then compacts the
// snapshot into the backup with VACUUM INTO.
//
// Why a snapshot (file_vfs/snapshot.hpp) rather than a read transaction held
// while the backup reads: the company file keeps a rollback journal, where a
// save can't commit while any connection reads the file, so every save would
// wait seconds on big books. The snapshot holds no lock: a save hands it the
// bytes it is about to change and goes on, and the backup reads those bytes
// where the file has changed.
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/result.hpp"

namespace lib {
class App;
}

namespace company {

// Where one company's daily backup stands. A company with no entry has had
// none made since the program started.
struct DailyBackupState {
  bool running = false;
  std::optional<std::string> made;     // the new backup's path, once made
  std::optional<std::string> failure;  // the backup's failure text, unchanged
};

// {"running", "made", "failure"}.
nlohmann::ordered_json daily_backup_json(const DailyBackupState& state);

// The application-wide record of the daily backups running in the background,
// by company file path, with the threads that make them. Destroying it waits
// for them.
class DailyBackups {
 public:
  DailyBackups() = default;
  DailyBackups(const DailyBackups&) = delete;
  DailyBackups& operator=(const DailyBackups&) = delete;
  ~DailyBackups();

  std::optional<DailyBackupState> state_of(const std::string& company_path) const;
  bool running(const std::string& company_path) const;

  // Records the backup as running and starts `work` on a thread of its own;
  // `work` answers the new backup's path or the failure text.
  void run(const std::string& company_path, std::function<lib::Result<std::filesystem::path>()> work,
           std::function<void(const DailyBackupState&)> on_end);

  // Waits for every backup started so far.
  void wait_all();

 private:
  mutable std::mutex mutex_;
  std::map<std::string, DailyBackupState> states_;
  std::vector<std::thread> threads_;
};

// Where the background work stands, for the hold below.
enum class DailyBackupStep {
  compacting,  // the snapshot is taken and VACUUM INTO is about to read it
};

// Test-only: a function the background work calls at each step and waits for,
// so a test can hold the backup where it wants. Empty (the default) in the
// program. Set it before the open and clear it once the backup has ended.
void hold_daily_backup_for_tests(std::function<void(DailyBackupStep)> hold);

// Starts the daily backup of the company file at `company_path`, just opened,
// into `folder`: takes the snapshot here, before returning, and does the rest
// in the background. A failure to take the snapshot is the
// backup's failure, recorded as any other. Sends the event "daily-backup"
// with the company's path and its state when it starts and when it ends.
void start_daily_backup(lib::App& app, const std::filesystem::path& company_path,
                        const std::filesystem::path& folder);

}  // namespace company
