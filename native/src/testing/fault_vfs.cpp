/*
 * Forwards SQLite's file calls to the VFS it wraps, and on the way counts them, fails one of them,
 * or simulates a power cut. SQLite enters through the methods in kMethods, while file calls made
 * outside SQLite are announced through next_file_call, remember_file_write, file_synced and
 * file_renamed. Both routes share one State: next_call does the counting and picks the fault, and
 * `unsynced` gathers an undo list per file until that file is synced. On a power loss, power_off
 * copies the world and plays those lists back on the copy. install must run before arm or
 * count_only can affect SQLite, and results must be read before disarm, which zeroes them.
 */
#include "testing/fault_vfs.hpp"

#include <fcntl.h>
#include <sqlcipher/sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

#include "file_vfs/file_vfs.hpp"

namespace testing_support::faults {

namespace fs = std::filesystem;

namespace {

constexpr const char* kVfsName = "faults";

// What a write or truncate replaced, so a power loss can put it back.
struct Undo {
  // Example: writing 50 bytes at offset 80 of a 100-byte file keeps the 20 old bytes from 80 on
  // and size_before 100. Undoing it puts the 20 back and cuts the file to 100, dropping the 30
  // that were added.
  sqlite3_int64 offset = 0;
  std::vector<char> before;  // the bytes that were there (within the old size)
  sqlite3_int64 size_before = 0;
};

// The mutex isn't recursive: the helpers that take a State& expect it to be held already and must
// not lock it again. `active` and `powered_off` are atomic because watching, fault_read and
// fault_file_size look at them without the lock.
struct State {
  std::mutex mutex;
  std::atomic<bool> active{false};  // counting (and maybe armed)
  std::optional<Plan> plan;
  Counts counts;
  bool fired = false;
  // Once set, it stays set until reset, so later writes keep failing although the fault itself
  // fires only once.
  bool disk_full = false;
  std::atomic<bool> powered_off{false};
  fs::path world;
  fs::path saved_world;
  std::map<std::string, std::vector<Undo>> unsynced;  // by file path
};

State& state() {
  static State instance;
  return instance;
}

// Set while the layer itself works on files (a power cut copying the world),
// so its own file calls pass straight through.
thread_local bool t_busy = false;

// The destructor clears the flag instead of restoring its old value, so one Busy must not be
// opened inside another on the same thread: the inner one would end the protection early.
struct Busy {
  Busy() { t_busy = true; }
  ~Busy() { t_busy = false; }
};

sqlite3_vfs* g_inner = nullptr;
sqlite3_vfs g_vfs{};

// SQLite allocates one block per open file and sees only `base`, which must therefore stay the
// first member. The wrapped VFS's own file object starts directly after this struct, in the extra
// room that install asks for through szOsFile.
struct FaultFile {
  sqlite3_file base;
  const char* path;  // SQLite keeps the name alive until the file closes; null for temporary files
};
static_assert(sizeof(FaultFile) % 8 == 0, "the inner file object must stay aligned");

// Adding 1 steps over one whole FaultFile, to the first byte of the wrapped file object.
sqlite3_file* inner(sqlite3_file* file) { return reinterpret_cast<sqlite3_file*>(reinterpret_cast<FaultFile*>(file) + 1); }
const sqlite3_io_methods* inner_methods(sqlite3_file* file) { return inner(file)->pMethods; }
const char* path_of(sqlite3_file* file) { return reinterpret_cast<FaultFile*>(file)->path; }

sqlite3_int64 size_of(sqlite3_file* file) {
  sqlite3_int64 size = 0;
  if (inner_methods(file)->xFileSize(inner(file), &size) != SQLITE_OK) return 0;
  return size;
}

// The bytes of [offset, offset + amount) that exist now.
std::vector<char> bytes_at(sqlite3_file* file, sqlite3_int64 offset, sqlite3_int64 amount, sqlite3_int64 size) {
  std::vector<char> bytes;
  // Also keeps the subtraction below from going negative: a write that starts at or past the end
  // replaces nothing, and only its size needs undoing.
  if (offset >= size) return bytes;
  bytes.resize(static_cast<std::size_t>(std::min(amount, size - offset)));
  // A short read fills the rest with zeros, which is what the file held.
  (void)inner_methods(file)->xRead(inner(file), bytes.data(), static_cast<int>(bytes.size()), offset);
  return bytes;
}

// Must run before the write it records, while the old bytes are still in the file, and with the
// state's mutex held.
void remember(sqlite3_file* file, sqlite3_int64 offset, sqlite3_int64 amount) {
  if (!path_of(file)) return;
  const sqlite3_int64 size = size_of(file);
  state().unsynced[path_of(file)].push_back({offset, bytes_at(file, offset, amount, size), size});
}

// Writes the saved world's files back to what they held at their last sync.
void roll_back_unsynced(State& s) {
  for (const auto& [path, undos] : s.unsynced) {
    // The lists are keyed by the path in the live world, so each is mapped onto the copy: with
    // world /tmp/w, the file /tmp/w/a/b.db becomes a/b.db under saved_world. Files outside the
    // world were not copied and are skipped.
    const fs::path relative = fs::path(path).lexically_relative(s.world);
    if (relative.empty() || relative.native().starts_with("..")) continue;
    const fs::path saved = s.saved_world / relative;
    const int fd = ::open(saved.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) continue;
    // Newest first, since each entry describes the file just before its own write. Say an empty
    // file gets 10 bytes, which are then overwritten: backwards, the first 10 bytes return and
    // then the size goes to 0. Forwards, the file would end with 10 bytes that were never synced.
    for (auto undo = undos.rbegin(); undo != undos.rend(); ++undo) {
      if (!undo->before.empty()) (void)::pwrite(fd, undo->before.data(), undo->before.size(), undo->offset);
      (void)::ftruncate(fd, undo->size_before);
    }
    ::close(fd);
  }
}

// Runs before the failing call reaches the disk, so that call's data is not in the copy. The undo
// lists are applied to the copy only; the live folder keeps its unsynced data.
void power_off(State& s) {
  Busy busy;
  s.powered_off = true;
  std::error_code ignored;
  // A copy left from an earlier cut would otherwise mix its files with the new ones.
  fs::remove_all(s.saved_world, ignored);
  fs::copy(s.world, s.saved_world, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ignored);
  roll_back_unsynced(s);
}

// Counts the call and answers the armed fault when this is its turn.
std::optional<Fault> next_call(State& s, Call call) {
  // Counting comes before the comparison, which makes positions start at 1: a plan for write 3
  // fires when `writes` has just become 3. For Call::Any the position is compared with the sum of
  // the six counters.
  if (call == Call::Write) ++s.counts.writes;
  if (call == Call::Sync) ++s.counts.syncs;
  if (call == Call::Truncate) ++s.counts.truncates;
  if (call == Call::FileWrite) ++s.counts.file_writes;
  if (call == Call::FileSync) ++s.counts.file_syncs;
  if (call == Call::Rename) ++s.counts.renames;
  // A plan fires once; calls after that are still counted.
  if (!s.plan || s.fired) return std::nullopt;
  const bool this_kind = s.plan->call == call || s.plan->call == Call::Any;
  if (!this_kind || s.counts.of(s.plan->call) != s.plan->position) return std::nullopt;
  s.fired = true;
  return s.plan->fault;
}

// ---- I/O methods

int fault_close(sqlite3_file* file) { return inner_methods(file)->xClose(inner(file)); }

// Takes no lock and isn't counted: reads fail only after the power cut.
int fault_read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  if (state().powered_off) return SQLITE_IOERR_READ;
  return inner_methods(file)->xRead(inner(file), buffer, amount, offset);
}

// Files without a path (SQLite's temporary ones) pass through uncounted and can't be undone. For
// the rest, the fault is chosen first, then the old bytes are remembered, then the write goes
// through.
int fault_write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (s.powered_off) return SQLITE_IOERR_WRITE;
  if (!s.active || !path_of(file)) return inner_methods(file)->xWrite(inner(file), buffer, amount, offset);
  const auto fault = next_call(s, Call::Write);
  if (fault == Fault::Eio) return SQLITE_IOERR_WRITE;
  if (fault == Fault::PowerLoss) {
    power_off(s);
    return SQLITE_IOERR_WRITE;
  }
  // No return here: the disk_full test further down refuses this write, and the later ones too.
  if (fault == Fault::NoSpace) s.disk_full = true;
  if (fault == Fault::ShortWrite) {
    s.disk_full = true;
    // Only the half that gets stored is remembered: of a 4096-byte write, 2048 bytes reach the
    // file and can be undone by a later power cut.
    remember(file, offset, amount / 2);
    (void)inner_methods(file)->xWrite(inner(file), buffer, amount / 2, offset);
    return SQLITE_FULL;
  }
  if (s.disk_full) return SQLITE_FULL;
  remember(file, offset, amount);
  return inner_methods(file)->xWrite(inner(file), buffer, amount, offset);
}

int fault_truncate(sqlite3_file* file, sqlite3_int64 size) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (s.powered_off) return SQLITE_IOERR_TRUNCATE;
  if (!s.active || !path_of(file)) return inner_methods(file)->xTruncate(inner(file), size);
  const auto fault = next_call(s, Call::Truncate);
  if (fault == Fault::PowerLoss) power_off(s);
  // Whatever fault is armed, a truncate that is hit fails with the same error and leaves the
  // file's size alone.
  if (fault) return SQLITE_IOERR_TRUNCATE;
  const sqlite3_int64 old_size = size_of(file);
  // Shrinking 100 bytes to 60 keeps the 40 bytes from offset 60, so an undo can write them back.
  // When the file isn't shrinking, bytes_at returns nothing and only the old size is kept.
  s.unsynced[path_of(file)].push_back({size, bytes_at(file, size, old_size - size, old_size), old_size});
  return inner_methods(file)->xTruncate(inner(file), size);
}

int fault_sync(sqlite3_file* file, int flags) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (s.powered_off) return SQLITE_IOERR_FSYNC;
  if (!s.active || !path_of(file)) return inner_methods(file)->xSync(inner(file), flags);
  const auto fault = next_call(s, Call::Sync);
  if (fault == Fault::PowerLoss) power_off(s);
  // A failed sync leaves the file's recent writes unsure, so they stay undoable.
  if (fault) return SQLITE_IOERR_FSYNC;
  const int rc = inner_methods(file)->xSync(inner(file), flags);
  // Only a sync that succeeded makes the writes permanent; from here a power cut no longer undoes
  // them.
  if (rc == SQLITE_OK) s.unsynced.erase(path_of(file));
  return rc;
}

int fault_file_size(sqlite3_file* file, sqlite3_int64* size) {
  if (state().powered_off) return SQLITE_IOERR_FSTAT;
  return inner_methods(file)->xFileSize(inner(file), size);
}

// Locking, shared memory and closing don't look at powered_off, so a connection can still release
// its locks and close after the cut.
int fault_lock(sqlite3_file* file, int level) { return inner_methods(file)->xLock(inner(file), level); }
int fault_unlock(sqlite3_file* file, int level) { return inner_methods(file)->xUnlock(inner(file), level); }
int fault_check_reserved_lock(sqlite3_file* file, int* reserved) {
  return inner_methods(file)->xCheckReservedLock(inner(file), reserved);
}
int fault_file_control(sqlite3_file* file, int op, void* argument) {
  // Memory-mapped reads would go around the layer.
  if (op == SQLITE_FCNTL_MMAP_SIZE) return SQLITE_NOTFOUND;
  return inner_methods(file)->xFileControl(inner(file), op, argument);
}
int fault_sector_size(sqlite3_file* file) { return inner_methods(file)->xSectorSize(inner(file)); }
int fault_device_characteristics(sqlite3_file* file) {
  return inner_methods(file)->xDeviceCharacteristics(inner(file));
}
int fault_shm_map(sqlite3_file* file, int page, int size, int extend, void volatile** out) {
  return inner_methods(file)->xShmMap(inner(file), page, size, extend, out);
}
int fault_shm_lock(sqlite3_file* file, int offset, int n, int flags) {
  return inner_methods(file)->xShmLock(inner(file), offset, n, flags);
}
void fault_shm_barrier(sqlite3_file* file) { inner_methods(file)->xShmBarrier(inner(file)); }
int fault_shm_unmap(sqlite3_file* file, int delete_flag) {
  return inner_methods(file)->xShmUnmap(inner(file), delete_flag);
}
int fault_fetch(sqlite3_file*, sqlite3_int64, int, void** out) {
  *out = nullptr;  // always read through xRead
  return SQLITE_OK;
}
int fault_unfetch(sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; }

// Version 3 tells SQLite that the shared-memory and fetch entries are present. The shared-memory
// ones forward without a check, so the wrapped VFS's methods must have them too.
const sqlite3_io_methods kMethods = {
    3,
    fault_close,
    fault_read,
    fault_write,
    fault_truncate,
    fault_sync,
    fault_file_size,
    fault_lock,
    fault_unlock,
    fault_check_reserved_lock,
    fault_file_control,
    fault_sector_size,
    fault_device_characteristics,
    fault_shm_map,
    fault_shm_lock,
    fault_shm_barrier,
    fault_shm_unmap,
    fault_fetch,
    fault_unfetch,
};

// ---- VFS entries

int vfs_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
  auto* wrapper = reinterpret_cast<FaultFile*>(file);
  // SQLite calls xClose on a file whose pMethods is set, even when opening failed. It stays null
  // until the wrapped file is open, so a failed open is not closed through this layer.
  wrapper->base.pMethods = nullptr;
  wrapper->path = name;
  if (state().powered_off) return SQLITE_CANTOPEN;
  sqlite3_file* real = inner(file);
  real->pMethods = nullptr;
  const int rc = g_inner->xOpen(g_inner, name, real, flags, out_flags);
  if (rc != SQLITE_OK) {
    // SQLite can't see the wrapped file, so one that was left half open has to be closed here.
    // Clearing its pMethods before the call is what makes this test meaningful.
    if (real->pMethods) real->pMethods->xClose(real);
    return rc;
  }
  if (real->pMethods) wrapper->base.pMethods = &kMethods;
  return rc;
}

int vfs_delete(sqlite3_vfs*, const char* name, int sync_dir) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (s.powered_off) return SQLITE_IOERR_DELETE;
  // A new file under the same name must not inherit the deleted one's undo list. Deletions aren't
  // counted and can't be undone: a power cut treats them as already on the disk.
  s.unsynced.erase(name);
  return g_inner->xDelete(g_inner, name, sync_dir);
}

int vfs_access(sqlite3_vfs*, const char* name, int flags, int* result) {
  return g_inner->xAccess(g_inner, name, flags, result);
}
int vfs_full_pathname(sqlite3_vfs*, const char* name, int size, char* out) {
  return g_inner->xFullPathname(g_inner, name, size, out);
}
int vfs_randomness(sqlite3_vfs*, int size, char* out) { return g_inner->xRandomness(g_inner, size, out); }
int vfs_sleep(sqlite3_vfs*, int microseconds) { return g_inner->xSleep(g_inner, microseconds); }
int vfs_current_time(sqlite3_vfs*, double* now) { return g_inner->xCurrentTime(g_inner, now); }
int vfs_get_last_error(sqlite3_vfs*, int size, char* out) { return g_inner->xGetLastError(g_inner, size, out); }
int vfs_current_time_int64(sqlite3_vfs*, sqlite3_int64* now) { return g_inner->xCurrentTimeInt64(g_inner, now); }

// Leaves `active` and the folders alone; the callers set those themselves under the same lock.
void reset(State& s) {
  s.plan.reset();
  s.counts = {};
  s.fired = false;
  s.disk_full = false;
  s.powered_off = false;
  s.unsynced.clear();
}

}  // namespace

int Counts::of(Call call) const {
  switch (call) {
    case Call::Write: return writes;
    case Call::Sync: return syncs;
    case Call::Truncate: return truncates;
    case Call::FileWrite: return file_writes;
    case Call::FileSync: return file_syncs;
    case Call::Rename: return renames;
    case Call::Any: return writes + syncs + truncates + file_writes + file_syncs + renames;
  }
  return 0;
}

std::optional<Fault> next_file_call(Call call, const std::string& path) {
  // Must come before the lock: the copying in power_off runs with the mutex held, and a file call
  // of its own that came back here would wait for itself forever.
  if (t_busy) return std::nullopt;
  State& s = state();
  std::lock_guard lock(s.mutex);
  // The added slash keeps a sibling such as /tmp/w2 from passing as part of /tmp/w. It also means
  // the world has to be given without a trailing slash.
  if (!s.active || path.empty() || !path.starts_with(s.world.string() + "/")) return std::nullopt;
  if (s.powered_off) return Fault::PowerLoss;
  auto fault = next_call(s, call);
  if (fault == Fault::PowerLoss) power_off(s);
  // disk_full is shared with fault_write, so SQLite's writes fail from here on as well. Among the
  // calls asked about here it stops only file writes; syncs and renames still go through.
  if (fault == Fault::NoSpace || fault == Fault::ShortWrite) s.disk_full = true;
  if (!fault && s.disk_full && call == Call::FileWrite) return Fault::NoSpace;
  return fault;
}

void remember_file_write(const std::string& path, long long offset, long long amount) {
  if (t_busy) return;
  Busy busy;
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (!s.active || !path.starts_with(s.world.string() + "/")) return;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  const sqlite3_int64 size = ::lseek(fd, 0, SEEK_END);
  Undo undo{offset, {}, size};
  if (offset < size) {
    undo.before.resize(static_cast<std::size_t>(std::min<long long>(amount, size - offset)));
    const ssize_t got = ::pread(fd, undo.before.data(), undo.before.size(), offset);
    // Keeps only what was really read, so an undo never writes filler bytes into the copy.
    undo.before.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  }
  ::close(fd);
  s.unsynced[path].push_back(std::move(undo));
}

void file_synced(const std::string& path) {
  if (t_busy) return;
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.unsynced.erase(path);
}

// The undo list follows the data to its new name, replacing the list held there. If a new a.tmp is
// written, renamed to a.json and the power goes before a sync, the copy holds an empty a.json. The
// rename itself is not undone.
void file_renamed(const std::string& from, const std::string& to) {
  if (t_busy) return;
  State& s = state();
  std::lock_guard lock(s.mutex);
  auto found = s.unsynced.find(from);
  if (found == s.unsynced.end()) return;
  s.unsynced[to] = std::move(found->second);
  s.unsynced.erase(from);
}

bool watching() { return state().active && !t_busy; }

bool install() {
  // The static makes the registration run once, even with several threads calling; later calls get
  // the first answer.
  static const bool installed = [] {
    sqlite3_initialize();
    // Has to be looked up before this layer registers as the default, or it would find itself and
    // forward calls to itself without end.
    g_inner = sqlite3_vfs_find(nullptr);
    g_vfs.iVersion = 2;
    // Room for both objects in the block SQLite allocates: the wrapper first, the wrapped file
    // after it.
    g_vfs.szOsFile = static_cast<int>(sizeof(FaultFile)) + g_inner->szOsFile;
    g_vfs.mxPathname = g_inner->mxPathname;
    g_vfs.zName = kVfsName;
    g_vfs.xOpen = vfs_open;
    g_vfs.xDelete = vfs_delete;
    g_vfs.xAccess = vfs_access;
    g_vfs.xFullPathname = vfs_full_pathname;
    g_vfs.xRandomness = vfs_randomness;
    g_vfs.xSleep = vfs_sleep;
    g_vfs.xCurrentTime = vfs_current_time;
    g_vfs.xGetLastError = vfs_get_last_error;
    g_vfs.xCurrentTimeInt64 = vfs_current_time_int64;
    if (sqlite3_vfs_register(&g_vfs, 1) != SQLITE_OK) return false;
    // The company file VFS records the default it wraps when it registers.
    return file_vfs::vfs_name() == kVfsName;
  }();
  return installed;
}

void count_only(const fs::path& world) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  reset(s);
  s.active = true;
  s.world = world;
}

void arm(const Plan& plan, const fs::path& world, const fs::path& saved_world) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  reset(s);
  s.active = true;
  s.plan = plan;
  s.world = world;
  s.saved_world = saved_world;
}

// Also ends a power cut, so files can be read and written again. The counts and the fired flag are
// cleared too: read counts() and fired() first.
void disarm() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  reset(s);
  s.active = false;
}

Counts counts() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.counts;
}

bool fired() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.fired;
}

std::string describe(Call call) {
  switch (call) {
    case Call::Write: return "write";
    case Call::Sync: return "sync";
    case Call::Truncate: return "truncate";
    case Call::FileWrite: return "file write";
    case Call::FileSync: return "file sync";
    case Call::Rename: return "rename";
    case Call::Any: return "call";
  }
  return "?";
}

std::string describe(Fault fault) {
  switch (fault) {
    case Fault::Eio: return "EIO";
    case Fault::NoSpace: return "ENOSPC";
    case Fault::ShortWrite: return "short write";
    case Fault::PowerLoss: return "power loss";
  }
  return "?";
}

// A plan of NoSpace at the third Write reads "ENOSPC at write 3".
std::string describe(const Plan& plan) {
  return describe(plan.fault) + " at " + describe(plan.call) + " " + std::to_string(plan.position);
}

}  // namespace testing_support::faults
