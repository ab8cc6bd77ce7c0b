#include "company/daily_backup.hpp"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "app_state/app_state.hpp"
#include "cipher/header.hpp"
#include "company/backups.hpp"
#include "company/connect.hpp"
#include "file_vfs/snapshot.hpp"

namespace company {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

constexpr const char* kSnapshotMark = ".daily-snapshot-";

std::mutex& daily_hold_mutex() {
  static std::mutex mutex;
  return mutex;
}

std::function<void(DailyBackupStep)>& daily_hold() {
  static std::function<void(DailyBackupStep)> hold;
  return hold;
}

// Test-only, for the browser tests of the program itself: while the file this
// variable names exists, the backup waits before compacting.
constexpr const char* kTestHoldVariable = "WENDROSIL_TEST_HOLD_DAILY_BACKUP";

void wait_for_test_hold(DailyBackupStep step) {
  if (const char* file = std::getenv(kTestHoldVariable); file && step == DailyBackupStep::compacting)
    while (fs::exists(file)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::function<void(DailyBackupStep)> hold;
  {
    std::lock_guard guard(daily_hold_mutex());
    hold = daily_hold();
  }
  if (hold) hold(step);
}

// "<stem>.daily-snapshot-<pid>-<n>": named unlike a backup, with the process
// that made it, so a later backup knows a dead process's store for a leftover,
// and numbered, since two companies of the same name share the folder and
// their backups may run at once.
fs::path snapshot_path_in(const fs::path& folder, const fs::path& company_path) {
  static std::atomic<unsigned> made{0};
  return folder / (backup_stem(company_path) + kSnapshotMark + std::to_string(::getpid()) + "-" +
                   std::to_string(made.fetch_add(1) + 1));
}

// A snapshot's store left behind by a process that was killed in the middle
// of its daily backup holds what was saved meanwhile: remove it. Stores of
// processes still running (this one's own included: another company of the
// same name) stay.
void remove_dead_snapshots(const fs::path& folder) {
  std::error_code error;
  for (auto it = fs::directory_iterator(folder, error); !error && it != fs::directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().string();
    const auto mark = name.rfind(kSnapshotMark);
    if (mark == std::string::npos) continue;
    std::string pid_text = name.substr(mark + std::strlen(kSnapshotMark));
    pid_text = pid_text.substr(0, pid_text.find('-'));
    if (pid_text.empty() || pid_text.size() > 9 || pid_text.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(pid_text));
    if (pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH) {
      std::error_code ignored;
      fs::remove(it->path(), ignored);
    }
  }
}

// The snapshot taken at the open: the company file as it stood then, kept
// while saves go on, and a read-only pool that reads it. The pool is declared
// after the snapshot, so it goes first: the snapshot must outlive every
// connection that reads it. The store holds the bytes the saves have changed
// since, behind a copy of the file's header as it was at the open.
struct DailySnapshot {
  std::unique_ptr<file_vfs::Snapshot> snapshot;
  db::Pool view;
  fs::path store;
};

void remove_file(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

// Starts keeping the file as it stands now. A read transaction is held only
// while the snapshot starts watching the file's writes (so no write is half
// done in it); then it ends, and saves go on while the backup reads.
lib::Result<std::unique_ptr<file_vfs::Snapshot>> start_snapshot(const db::ConnectOptions& options,
                                                                const fs::path& store) {
  auto reader = db::connect(options);
  if (!reader) return reader.failure();
  if (auto begun = reader->exec("BEGIN"); !begun) return begun.failure();
  // A deferred transaction reads nothing yet: the first read takes the lock.
  auto read = reader->query_value("SELECT COUNT(*) FROM sqlite_master");
  if (!read) return read.failure();
  auto started = file_vfs::Snapshot::start(reader->handle(), store, static_cast<std::int64_t>(cipher::kHeaderSize));
  if (auto ended = reader->exec("COMMIT"); !ended && started) return ended.failure();
  return started;
}

lib::Result<std::shared_ptr<DailySnapshot>> take_daily_snapshot(const fs::path& company_path, const fs::path& folder) {
  // The header is read before SQLite locks the file: reading it through a
  // descriptor of our own while SQLite holds its lock would drop that lock
  // when the descriptor closes.
  const auto header = cipher::read_company_header(company_path);
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return lib::fail(error.message());
  remove_dead_snapshots(folder);
  const fs::path store = snapshot_path_in(folder, company_path);
  auto give_up = [&](lib::Failure failure) {
    remove_file(store);
    return lib::fail("Backup failed: " + failure.message);
  };
  // The backup takes its header from the store's first 4096 bytes, so it
  // opens with the key of the open even when the file has gone since.
  remove_file(store);
  if (header.has_header())
    if (auto written = cipher::write_company_header(store, header.unlock); !written) return give_up(written.failure());
  auto options = company_connect_options(company_path);
  if (!options) return give_up(options.failure());
  options->read_only = true;
  options->create_if_missing = false;
  auto started = start_snapshot(*options, store);
  if (!started) return give_up(started.failure());
  // The view is opened now, while the file is surely where it was.
  options->vfs = (*started)->view_vfs();
  db::PoolOptions one;
  one.max_connections = 1;
  auto view = db::connect_pool(*options, one);
  if (!view) return give_up(view.failure());
  return std::make_shared<DailySnapshot>(DailySnapshot{std::move(*started), std::move(*view), store});
}

// The background part: the backup, compacted from the snapshot.
lib::Result<fs::path> finish_daily_backup(const std::shared_ptr<DailySnapshot>& snapshot, const fs::path& company_path,
                                          const fs::path& folder) {
  wait_for_test_hold(DailyBackupStep::compacting);
  // The snapshot is the company as it stood at the open: the backup is made
  // from it, and it judges which older backups are this company's when
  // pruning.
  auto made = make_backup_of_copy(snapshot->view, company_path, snapshot->store, folder, backup_kind::daily);
  snapshot->view.close();
  snapshot->snapshot.reset();
  remove_file(snapshot->store);
  return made;
}

}  // namespace

void hold_daily_backup_for_tests(std::function<void(DailyBackupStep)> hold) {
  std::lock_guard guard(daily_hold_mutex());
  daily_hold() = std::move(hold);
}

void start_daily_backup(app_state::AppState& app, const fs::path& company_path, const fs::path& folder) {
  const std::string key = company_path.string();
  // Opening the same company again while its backup runs makes no second one.
  if (app.daily_backups.running(key)) return;
  auto announce = [&app, key](const app_state::DailyBackupState& state) {
    json payload = app_state::daily_backup_json(state);
    payload["path"] = key;
    app.events.emit("daily-backup", payload);
    if (state.failure) std::fprintf(stderr, "Couldn't make the daily backup: %s\n", state.failure->c_str());
  };
  auto snapshot = take_daily_snapshot(company_path, folder);
  std::shared_ptr<DailySnapshot> shared = snapshot ? *snapshot : nullptr;
  std::optional<std::string> failed = snapshot ? std::nullopt : std::optional<std::string>(snapshot.error());
  announce(app_state::DailyBackupState{true, std::nullopt, std::nullopt});
  app.daily_backups.run(
      key,
      [shared, failed, company_path, folder]() -> lib::Result<fs::path> {
        if (!shared) return lib::fail(*failed);
        return finish_daily_backup(shared, company_path, folder);
      },
      announce);
}

}  // namespace company
