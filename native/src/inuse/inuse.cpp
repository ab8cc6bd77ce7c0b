/*
 * Marks a company file as open by keeping a small JSON record beside it that names the device,
 * computer and user and when they were last seen. Taking a file writes the record and returns the
 * path held before, which is then either dropped or given back. A background thread per
 * application rewrites the record at each interval, or lets go of the file and emits an event once
 * the record names another device. The path held lives in the application's `held_lock`, which the
 * callers' threads and the watcher share, so the watcher checks it again before acting on what it
 * read.
 */
#include "inuse/inuse.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "app_state/app_state.hpp"
#include "lib/file_names.hpp"
#include "lib/files.hpp"
#include "lib/strict_json.hpp"
#include "lib/text.hpp"
#include "platform/names.hpp"

namespace inuse {

namespace fs = std::filesystem;

namespace {

std::optional<std::uint64_t> unsigned_field(const nlohmann::ordered_json& object, const char* key) {
  auto found = object.find(key);
  // A negative or fractional number is refused like a missing key: 5 passes, -5 and 5.0 don't.
  if (found == object.end() || !found->is_number_unsigned()) return std::nullopt;
  return found->get<std::uint64_t>();
}

std::optional<std::string> text_field(const nlohmann::ordered_json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// Writes the whole text to a new file (replacing one of that name) and syncs it.
lib::Status write_synced(const fs::path& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return lib::fail(std::strerror(errno));
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Kept before the close, which may overwrite errno.
      const std::string error = std::strerror(errno);
      ::close(fd);
      return lib::fail(error);
    }
    // A write may take only part of the text; the next round goes on from there.
    done += static_cast<std::size_t>(n);
  }
  // Synced before write_in_use renames the file into place, so the final name doesn't come to
  // stand for bytes that never reached the disk.
  const bool synced = ::fsync(fd) == 0;
  const std::string error = synced ? "" : std::strerror(errno);
  ::close(fd);
  if (!synced) return lib::fail(error);
  return {};
}

// The watcher of each running application.
struct Watcher {
  std::mutex mutex;
  std::condition_variable wake;
  // Both flags change only under `mutex`: stop_watcher sets `stopping`, and the thread answers
  // with `finished` as its last step.
  bool stopping = false;
  bool finished = false;
};

std::mutex watchers_mutex;
// Keyed by the application's address. The thread holds a second reference, so a Watcher outlives
// its removal from the map.
std::map<const app_state::AppState*, std::shared_ptr<Watcher>> watchers;

void watch_in_use(app_state::AppState& app, const std::shared_ptr<Watcher>& watcher) {
  for (;;) {
    {
      std::unique_lock lock(watcher->mutex);
      // A spurious or early wake sleeps the rest of the interval.
      if (watcher->wake.wait_for(lock, kRefreshInterval, [&] { return watcher->stopping; })) break;
    }
    // Runs with the mutex free, so stop_watcher can set `stopping` during a check; the next wait
    // then ends at once. The first check comes one interval after the start.
    check_held_lock(app);
  }
  std::lock_guard lock(watcher->mutex);
  watcher->finished = true;
  watcher->wake.notify_all();
}

}  // namespace

nlohmann::ordered_json InUse::to_json() const {
  nlohmann::ordered_json out;
  out["device"] = device;
  out["computer"] = computer;
  out["user"] = user;
  out["since"] = since;
  out["seen"] = seen;
  return out;
}

std::uint64_t unix_now() {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // A clock set before 1970 gives 0 instead of wrapping to a huge number.
  return seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0;
}

fs::path lock_path(const fs::path& company_path) {
  // For example, "books.db" gets ".books.db.inuse" in the same folder.
  return company_path.parent_path() / ("." + lib::lossy_text(company_path.filename().string()) + ".inuse");
}

// A missing file, broken JSON, a repeated key and a missing or mistyped field all answer the same
// as no record.
std::optional<InUse> read_in_use(const fs::path& company_path) {
  auto text = lib::read_text_file(lock_path(company_path));
  if (!text) return std::nullopt;
  const auto record = lib::parse_marking_repeats(*text);
  if (record.is_discarded() || !record.is_object() || lib::repeats_a_key(record)) return std::nullopt;
  auto device = text_field(record, "device");
  auto computer = text_field(record, "computer");
  auto user = text_field(record, "user");
  auto since = unsigned_field(record, "since");
  auto seen = unsigned_field(record, "seen");
  if (!device || !computer || !user || !since || !seen) return std::nullopt;
  return InUse{*device, *computer, *user, *since, *seen};
}

lib::Status write_in_use(const fs::path& company_path, const InUse& record) {
  const fs::path target = lock_path(company_path);
  fs::path temporary = target;
  // Replaces only the last extension: ".books.db.inuse" becomes ".books.db.inuse-tmp". Staying in
  // the same folder lets the rename replace the record in one step, so readers see the old record
  // or the new one, not half of one.
  temporary.replace_extension("inuse-tmp");
  if (auto written = write_synced(temporary, record.to_json().dump(2)); !written) {
    ::unlink(temporary.c_str());
    return written;
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const std::string error = std::strerror(errno);
    ::unlink(temporary.c_str());
    return lib::fail(error);
  }
  return {};
}

std::string device_id(const app_state::AppState& app) {
  if (!app.folders.data) return "unknown";
  const fs::path file = *app.folders.data / "device-id";
  if (auto text = lib::read_text_file(file)) {
    std::string id = std::string(lib::trim_blanks(*text));
    // A blank file counts as missing and gets a new id.
    if (!id.empty()) return id;
  }
  std::uint8_t bytes[16];
  if (getentropy(bytes, sizeof bytes) != 0) {
    std::fprintf(stderr, "the system's random numbers\n");
    std::abort();
  }
  static const char* digits = "0123456789abcdef";
  std::string id;
  for (std::uint8_t byte : bytes) {
    // High half first: byte 0xa7 gives "a7", so 16 bytes make 32 digits.
    id += digits[byte >> 4];
    id += digits[byte & 15];
  }
  std::error_code ignored;
  fs::create_directories(*app.folders.data, ignored);
  (void)lib::write_file_atomically(file, id);  // unwritten: a new id next time
  return id;
}

std::string lock_user_name() { return platform::user_full_name(); }
std::string computer_name() { return platform::computer_name(); }

bool held_elsewhere(const InUse& record, const std::string& this_device, std::uint64_t now) {
  if (record.device == this_device) return false;
  // A `seen` ahead of this computer's clock counts as age 0, since the unsigned subtraction would
  // wrap. With now at 1000, a `seen` of 940 gives 60 and one of 1060 gives 0.
  const std::uint64_t age = now > record.seen ? now - record.seen : 0;
  return age < static_cast<std::uint64_t>(kStaleSeconds);
}

void remove_own_lock(const fs::path& company_path, const std::string& device) {
  auto record = read_in_use(company_path);
  // Read afresh, so a record another device has written since stays in place.
  if (!record || record->device != device) return;
  std::error_code ignored;
  fs::remove(lock_path(company_path), ignored);
}

// Replaces whatever record is there without asking held_elsewhere, so that question belongs before
// this call. The previous file's record stays on disk until drop_previous_lock removes it.
std::optional<std::string> take_in_use(app_state::AppState& app, const fs::path& company_path) {
  const std::string device = device_id(app);
  return app.held_lock.with([&](std::optional<std::string>& held) {
    std::optional<std::string> previous = std::exchange(held, std::nullopt);
    const std::uint64_t now = unix_now();
    // A new company file's folder may not exist yet; the lock goes beside it.
    std::error_code ignored;
    if (company_path.has_parent_path()) fs::create_directories(company_path.parent_path(), ignored);
    auto current = read_in_use(company_path);
    // Reopening a file this device already marks keeps the time it was first taken.
    const std::uint64_t since = current && current->device == device ? current->since : now;
    (void)write_in_use(company_path, InUse{device, computer_name(), lock_user_name(), since, now});
    // Set even when the write failed: the watcher's next check then tries again.
    held = company_path.string();
    return previous;
  });
}

void drop_previous_lock(app_state::AppState& app, const std::optional<std::string>& previous, const fs::path& company_path) {
  // For the same file, the record on disk is now the current one and has to stay.
  if (!previous || lib::same_path(*previous, company_path)) return;
  remove_own_lock(*previous, device_id(app));
}

void give_back_lock(app_state::AppState& app, const std::optional<std::string>& previous, const fs::path& company_path) {
  const std::string device = device_id(app);
  app.held_lock.with([&](std::optional<std::string>& held) {
    if (!held || !lib::same_path(*held, company_path)) return;  // another open moved on since
    // If the same file was held before, its record still serves that earlier hold.
    if (!previous || !lib::same_path(*previous, company_path)) remove_own_lock(company_path, device);
    held = previous;
  });
}

void release_in_use(app_state::AppState& app) {
  auto path = app.held_lock.take();
  if (!path) return;
  remove_own_lock(*path, device_id(app));
}

void check_held_lock(app_state::AppState& app) {
  const std::string device = device_id(app);
  auto path = app.held_lock.get();
  if (!path) return;
  auto record = read_in_use(*path);
  // Another device's id is enough here, however old its record is.
  if (record && record->device != device) {
    // Let go only of the lock read above: a company opened meanwhile holds its own.
    const bool taken = app.held_lock.with([&](std::optional<std::string>& held) {
      if (!held || *held != *path) return false;
      held.reset();
      return true;
    });
    // Emitted once per loss: the path is cleared by now, so the next check returns early.
    if (taken) app.events.emit("company-taken", nlohmann::ordered_json::parse(record->to_json().dump()));
    return;
  }
  const std::string computer = computer_name();
  const std::string user = lock_user_name();
  const std::uint64_t now = unix_now();
  // A record that has vanished or can't be read is written anew, with the time starting over.
  const std::uint64_t since = record ? record->since : now;
  // Written under HeldLock, and only while the path is still held, so a lock
  // released meanwhile is not written again.
  app.held_lock.with([&](std::optional<std::string>& held) {
    if (held && *held == *path) (void)write_in_use(*path, InUse{device, computer, user, since, now});
  });
}

lib::Status start_watcher(app_state::AppState& app) {
  auto watcher = std::make_shared<Watcher>();
  {
    std::lock_guard lock(watchers_mutex);
    if (watchers.count(&app)) return {};
    // Entered before the thread starts, so a second call meanwhile finds it and starts no other; a
    // failed start takes it out again.
    watchers[&app] = watcher;
  }
  try {
    std::thread([&app, watcher] { watch_in_use(app, watcher); }).detach();
  } catch (const std::system_error& error) {
    std::lock_guard lock(watchers_mutex);
    watchers.erase(&app);
    return lib::fail(std::string("failed to spawn thread: ") + error.what());
  }
  return {};
}

void stop_watcher(app_state::AppState& app) {
  std::shared_ptr<Watcher> watcher;
  {
    std::lock_guard lock(watchers_mutex);
    auto found = watchers.find(&app);
    if (found == watchers.end()) return;
    watcher = found->second;
    watchers.erase(found);
  }
  std::unique_lock lock(watcher->mutex);
  watcher->stopping = true;
  watcher->wake.notify_all();
  // Stands in for a join, as the thread is detached: afterwards it no longer touches `app`. Called
  // on the watcher's own thread, for instance from an event handler, this would wait forever.
  watcher->wake.wait(lock, [&] { return watcher->finished; });
}

void release_at_exit(app_state::AppState& app) {
  // Stopped first, so no check is under way while the lock is released.
  stop_watcher(app);
  release_in_use(app);
}

}  // namespace inuse
