#include "company/daily_backup.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "cipher/header.hpp"
#include "company/backups.hpp"
#include "company/connect.hpp"
#include "lib/app.hpp"

namespace company {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

// The copy runs while saves wait for it. Blocks of 1 MiB keep the system calls
// few; much larger ones copy slower here (the buffer leaves the CPU's caches).
constexpr std::size_t kSnapshotBlock = 1u << 20;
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

std::string errno_text(int error) { return std::error_code(error, std::generic_category()).message(); }

// "<stem>.daily-snapshot-<pid>": named unlike a backup, and with the process
// that made it, so a later backup knows a dead process's copy for a leftover.
fs::path snapshot_path_in(const fs::path& folder, const fs::path& company_path) {
  return folder / (backup_stem(company_path) + kSnapshotMark + std::to_string(::getpid()));
}

// A copy left behind by a process that was killed in the middle of its daily
// backup is as large as the books: remove it. Copies of processes still
// running (another company of the same name) stay.
void remove_dead_snapshots(const fs::path& folder) {
  std::error_code error;
  for (auto it = fs::directory_iterator(folder, error); !error && it != fs::directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().string();
    const auto mark = name.rfind(kSnapshotMark);
    if (mark == std::string::npos) continue;
    const std::string pid_text = name.substr(mark + std::strlen(kSnapshotMark));
    if (pid_text.empty() || pid_text.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(pid_text));
    if (pid == ::getpid() || (::kill(pid, 0) != 0 && errno == ESRCH)) {
      std::error_code ignored;
      fs::remove(it->path(), ignored);
    }
  }
}

lib::Status write_all_at(int fd, const char* bytes, std::size_t size, off_t offset) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, bytes, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return lib::fail(errno_text(errno));
    bytes += n;
    size -= static_cast<std::size_t>(n);
    offset += n;
  }
  return {};
}

// The read snapshot taken at the open: a connection of its own holding a read
// transaction on the company file, and the lock box of a protected file's
// header, read before the transaction began (reading the file through a
// descriptor of our own while SQLite holds its lock would drop that lock when
// the descriptor closes).
struct DailySnapshot {
  db::Connection connection;
  std::optional<cipher::Unlock> unlock;
};

lib::Result<DailySnapshot> take_daily_snapshot(const fs::path& company_path) {
  const auto header = cipher::read_company_header(company_path);
  auto options = company_connect_options(company_path);
  if (!options) return options.failure();
  options->read_only = true;
  options->create_if_missing = false;
  auto connection = db::connect(*options);
  if (!connection) return connection.failure();
  if (auto begun = connection->exec("BEGIN"); !begun) return begun.failure();
  // A deferred transaction reads nothing yet: the first read takes the lock.
  if (auto read = connection->query_value("SELECT COUNT(*) FROM sqlite_master"); !read) return read.failure();
  DailySnapshot snapshot{std::move(*connection), std::nullopt};
  if (header.has_header()) snapshot.unlock = header.unlock;
  return snapshot;
}

lib::Status copy_snapshot_bytes(sqlite3* connection, const std::optional<cipher::Unlock>& unlock,
                                const fs::path& target) {
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(connection, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
      !file->pMethods)
    return lib::fail("The company file isn't open.");
  // A protected file's database sits behind its header, and the connection's
  // file reads it from there: the copy gets a header of its own first.
  if (unlock)
    if (auto header = cipher::write_company_header(target, *unlock); !header) return header;
  const off_t shift = unlock ? static_cast<off_t>(cipher::kHeaderSize) : 0;
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return lib::fail(errno_text(errno));
  sqlite3_int64 size = 0;
  lib::Status copied;
  if (file->pMethods->xFileSize(file, &size) != SQLITE_OK) copied = lib::fail("Couldn't read the company file.");
  std::vector<char> block(kSnapshotBlock);
  for (sqlite3_int64 offset = 0; copied && offset < size;) {
    const int amount = static_cast<int>(std::min<sqlite3_int64>(static_cast<sqlite3_int64>(block.size()), size - offset));
    if (file->pMethods->xRead(file, block.data(), amount, offset) != SQLITE_OK) {
      copied = lib::fail("Couldn't read the company file.");
      break;
    }
    copied = write_all_at(fd, block.data(), static_cast<std::size_t>(amount), shift + static_cast<off_t>(offset));
    offset += amount;
  }
  if (::close(fd) != 0 && copied) copied = lib::fail(errno_text(errno));
  return copied;
}

// The background part: copy under the snapshot, let the company file go, then
// make the backup from the copy.
lib::Result<fs::path> finish_daily_backup(DailySnapshot snapshot, const fs::path& company_path,
                                          const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return lib::fail(error.message());
  remove_dead_snapshots(folder);
  const fs::path copy = snapshot_path_in(folder, company_path);
  auto remove_copy = [&] {
    std::error_code ignored;
    fs::remove(copy, ignored);
  };
  remove_copy();
  wait_for_test_hold(DailyBackupStep::copying);
  lib::Status copied = copy_snapshot_bytes(snapshot.connection.handle(), snapshot.unlock, copy);
  // Closing the connection ends the read transaction: saves waiting for it
  // go on from here.
  { auto closing = std::move(snapshot.connection); }
  if (!copied) {
    remove_copy();
    return lib::fail("Backup failed: " + copied.error());
  }
  wait_for_test_hold(DailyBackupStep::compacting);
  auto options = company_connect_options(copy);
  if (!options) {
    remove_copy();
    return options.failure();
  }
  options->pragma("journal_mode", "DELETE");
  db::PoolOptions one;
  one.max_connections = 1;
  auto pool = db::connect_pool(*options, one);
  if (!pool) {
    remove_copy();
    return lib::fail("Backup failed: " + pool.error());
  }
  // The copy is the company as it stood at the open: the backup is made from
  // it, and it judges which older backups are this company's when pruning.
  auto made = make_backup_of_copy(*pool, company_path, copy, folder, backup_kind::daily);
  pool->close();
  remove_copy();
  return made;
}

}  // namespace

json daily_backup_json(const DailyBackupState& state) {
  return json{{"running", state.running},
              {"made", state.made ? json(*state.made) : json(nullptr)},
              {"failure", state.failure ? json(*state.failure) : json(nullptr)}};
}

DailyBackups::~DailyBackups() { wait_all(); }

std::optional<DailyBackupState> DailyBackups::state_of(const std::string& company_path) const {
  std::lock_guard guard(mutex_);
  auto found = states_.find(company_path);
  if (found == states_.end()) return std::nullopt;
  return found->second;
}

bool DailyBackups::running(const std::string& company_path) const {
  auto state = state_of(company_path);
  return state && state->running;
}

void DailyBackups::run(const std::string& company_path, std::function<lib::Result<fs::path>()> work,
                       std::function<void(const DailyBackupState&)> on_end) {
  std::lock_guard guard(mutex_);
  states_[company_path] = DailyBackupState{true, std::nullopt, std::nullopt};
  threads_.emplace_back([this, company_path, work = std::move(work), on_end = std::move(on_end)] {
    auto made = work();
    DailyBackupState ended;
    if (made) ended.made = display_text(*made);
    else ended.failure = made.error();
    {
      std::lock_guard guard(mutex_);
      states_[company_path] = ended;
    }
    if (on_end) on_end(ended);
  });
}

void DailyBackups::wait_all() {
  std::vector<std::thread> threads;
  {
    std::lock_guard guard(mutex_);
    threads.swap(threads_);
  }
  for (auto& thread : threads)
    if (thread.joinable()) thread.join();
}

void hold_daily_backup_for_tests(std::function<void(DailyBackupStep)> hold) {
  std::lock_guard guard(daily_hold_mutex());
  daily_hold() = std::move(hold);
}

void start_daily_backup(lib::App& app, const fs::path& company_path, const fs::path& folder) {
  const std::string key = company_path.string();
  // Opening the same company again while its backup runs makes no second one.
  if (app.daily_backups.running(key)) return;
  auto announce = [&app, key](const DailyBackupState& state) {
    json payload = daily_backup_json(state);
    payload["path"] = key;
    app.events.emit("daily-backup", payload);
    if (state.failure) std::fprintf(stderr, "Couldn't make the daily backup: %s\n", state.failure->c_str());
  };
  auto snapshot = take_daily_snapshot(company_path);
  auto shared = snapshot ? std::make_shared<DailySnapshot>(std::move(*snapshot)) : nullptr;
  std::optional<std::string> failed = snapshot ? std::nullopt : std::optional<std::string>(snapshot.error());
  announce(DailyBackupState{true, std::nullopt, std::nullopt});
  app.daily_backups.run(
      key,
      [shared, failed, company_path, folder]() -> lib::Result<fs::path> {
        if (!shared) return lib::fail("Backup failed: " + *failed);
        return finish_daily_backup(std::move(*shared), company_path, folder);
      },
      announce);
}

}  // namespace company
