#pragma once
// The application-wide record of the daily backups running in the background
// (company/daily_backup.hpp makes them).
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

namespace app_state {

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

}  // namespace app_state
