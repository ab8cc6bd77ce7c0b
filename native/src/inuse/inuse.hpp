#pragma once
// The in-use lock beside a company file tells other computers that this one has
// the company open: ".<file name>.inuse", refreshed every two minutes by a
// watcher thread, replaced whole by a rename, removed when the company closes.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "lib/result.hpp"

namespace app_state {
class AppState;
}

namespace inuse {

// A lock seen this long ago or longer was left behind by a computer that stopped.
inline constexpr std::int64_t kStaleSeconds = 600;
inline constexpr std::chrono::seconds kRefreshInterval{120};

struct InUse {
  std::string device;
  std::string computer;
  std::string user;
  std::uint64_t since = 0;
  std::uint64_t seen = 0;

  // {device, computer, user, since, seen} in that order.
  nlohmann::ordered_json to_json() const;
  bool operator==(const InUse&) const = default;
};

// Unix time in seconds; 0 before 1970.
std::uint64_t unix_now();

std::filesystem::path lock_path(const std::filesystem::path& company_path);
// None when the lock file is missing, unreadable or not a valid record.
std::optional<InUse> read_in_use(const std::filesystem::path& company_path);
// Writes ".<name>.inuse-tmp" and renames it over the lock file.
lib::Status write_in_use(const std::filesystem::path& company_path, const InUse& record);

// This computer's id from "device-id" in the data folder, made on first use;
// "unknown" when there is no data folder.
std::string device_id(const app_state::AppState& app);
std::string lock_user_name();
std::string computer_name();

// True when the record is another computer's and was seen less than 600
// seconds before `now` (a `seen` in the future counts as now).
bool held_elsewhere(const InUse& record, const std::string& this_device, std::uint64_t now);

// Deletes the lock file when it names `device`. Failures are ignored.
void remove_own_lock(const std::filesystem::path& company_path, const std::string& device);

// Takes the lock of `company_path` for this process (holding HeldLock
// throughout): writes it (keeping its `since` when it was already this
// computer's) and keeps the path in HeldLock. Answers the path held before,
// whose lock file is left in place until the open has succeeded
// (drop_previous_lock) or failed (give_back_lock).
std::optional<std::string> take_in_use(app_state::AppState& app, const std::filesystem::path& company_path);

// After a successful open: deletes the previous file's lock when it is another
// file and still this computer's.
void drop_previous_lock(app_state::AppState& app, const std::optional<std::string>& previous,
                        const std::filesystem::path& company_path);

// After a failed open: deletes the new lock (unless it is the previous file's
// own) and holds the previous file's lock again, when HeldLock still holds
// `company_path`.
void give_back_lock(app_state::AppState& app, const std::optional<std::string>& previous,
                    const std::filesystem::path& company_path);

// Takes the path out of HeldLock and deletes that file's in-use lock when it is
// this computer's. Nothing happens when no lock is held.
void release_in_use(app_state::AppState& app);

// One check of the watcher: refreshes the held lock, or, when another computer
// has taken it over, stops holding it and sends "company-taken".
void check_held_lock(app_state::AppState& app);

// Starts the watcher thread, which checks every 120 seconds until
// stop_watcher. One watcher per application.
lib::Status start_watcher(app_state::AppState& app);
// Stops the application's watcher and waits for its thread; nothing happens
// when none runs.
void stop_watcher(app_state::AppState& app);

// What the process releases when it ends: the watcher stops and the in-use lock
// it holds is removed.
void release_at_exit(app_state::AppState& app);

}  // namespace inuse
