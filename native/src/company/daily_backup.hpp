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

#include "app_state/daily_backups.hpp"
#include "lib/result.hpp"

namespace app_state {
class AppState;
}

namespace company {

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
void start_daily_backup(app_state::AppState& app, const std::filesystem::path& company_path,
                        const std::filesystem::path& folder);

}  // namespace company
