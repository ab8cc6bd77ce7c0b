#include "file_vfs/file_vfs.hpp"

#include <sqlcipher/sqlite3.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <string>

#include "file_vfs/snapshot.hpp"

namespace file_vfs {

namespace {

// SQLite allocates szOsFile bytes per open file; the wrapper's part comes
// first (SQLite reads pMethods from the start), the default VFS's own file
// object follows it.
struct ShiftedFile {
  sqlite3_file base;      // pMethods: the wrapper's methods, or none
  sqlite3_int64 shift;    // kHeaderSize for a main database file of a shifting name, else 0
  const char* main_name;  // a main database file's name (SQLite keeps it until the close), else none
  Snapshot* view;         // the snapshot a view's file reads, else none
};

// What each registered name does, kept in its pAppData.
struct VfsKind {
  sqlite3_int64 shift;  // of main database files
  bool view;            // reads a snapshot of the file it opens (snapshot.hpp)
};
const VfsKind kShifting{kHeaderSize, false}, kPlain{0, false}, kShiftingView{kHeaderSize, true}, kPlainView{0, true};
static_assert(sizeof(ShiftedFile) % 8 == 0, "the default VFS's file object must stay aligned");

std::atomic<sqlite3_vfs*> g_default_vfs{nullptr};
std::once_flag g_registration;
sqlite3_vfs g_vfs{};
sqlite3_vfs g_plain_vfs{};
sqlite3_vfs g_view_vfs{};
sqlite3_vfs g_plain_view_vfs{};

// Conditions that can only fail when SQLite itself is broken: there is no
// sensible way to go on.
[[noreturn]] void stop(const std::string& what) {
  std::fprintf(stderr, "wendrosil: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

sqlite3_vfs* default_vfs() {
  sqlite3_vfs* vfs = g_default_vfs.load(std::memory_order_acquire);
  if (!vfs) stop("registered");
  return vfs;
}

ShiftedFile* shifted(sqlite3_file* file) { return reinterpret_cast<ShiftedFile*>(file); }

sqlite3_file* inner(sqlite3_file* file) {
  return reinterpret_cast<sqlite3_file*>(shifted(file) + 1);
}

sqlite3_int64 shift_of(sqlite3_file* file) { return shifted(file)->shift; }

const sqlite3_io_methods* inner_methods(sqlite3_file* file) { return inner(file)->pMethods; }

// ---- I/O methods: offsets and sizes of a main database file move by the
// header size; everything else goes straight to the default VFS's file.

int shifted_close(sqlite3_file* file) { return inner_methods(file)->xClose(inner(file)); }

int shifted_read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  return inner_methods(file)->xRead(inner(file), buffer, amount, offset + shift_of(file));
}

// A snapshot kept of the file (snapshot.hpp) takes the bytes a write or
// truncate is about to change, before they change.
void before_change(sqlite3_file* file, sqlite3_int64 offset, sqlite3_int64 amount) {
  const char* name = shifted(file)->main_name;
  if (name && snapshots_running()) preserve_for_snapshots(file, name, offset, amount);
}

int shifted_write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
  before_change(file, offset, amount);
  return inner_methods(file)->xWrite(inner(file), buffer, amount, offset + shift_of(file));
}

int shifted_truncate(sqlite3_file* file, sqlite3_int64 size) {
  before_change(file, size, std::numeric_limits<sqlite3_int64>::max() - size);
  return inner_methods(file)->xTruncate(inner(file), size + shift_of(file));
}

int shifted_sync(sqlite3_file* file, int flags) {
  return inner_methods(file)->xSync(inner(file), flags);
}

int shifted_file_size(sqlite3_file* file, sqlite3_int64* size) {
  const int rc = inner_methods(file)->xFileSize(inner(file), size);
  if (rc == SQLITE_OK) {
    // A file holding only the header (or less) is an empty database.
    *size -= shift_of(file);
    if (*size < 0) *size = 0;
  }
  return rc;
}

int shifted_lock(sqlite3_file* file, int level) {
  return inner_methods(file)->xLock(inner(file), level);
}

int shifted_unlock(sqlite3_file* file, int level) {
  return inner_methods(file)->xUnlock(inner(file), level);
}

int shifted_check_reserved_lock(sqlite3_file* file, int* reserved) {
  return inner_methods(file)->xCheckReservedLock(inner(file), reserved);
}

int shifted_file_control(sqlite3_file* file, int op, void* argument) {
  // Memory-mapped I/O would bypass the shifted reads, so it is never used.
  if (op == SQLITE_FCNTL_MMAP_SIZE) return SQLITE_NOTFOUND;
  if (op == SQLITE_FCNTL_SIZE_HINT) {
    auto* hint = static_cast<sqlite3_int64*>(argument);
    *hint += shift_of(file);
    const int rc = inner_methods(file)->xFileControl(inner(file), op, argument);
    *hint -= shift_of(file);
    return rc;
  }
  return inner_methods(file)->xFileControl(inner(file), op, argument);
}

int shifted_sector_size(sqlite3_file* file) {
  return inner_methods(file)->xSectorSize(inner(file));
}

int shifted_device_characteristics(sqlite3_file* file) {
  return inner_methods(file)->xDeviceCharacteristics(inner(file));
}

// Version 1: no shared-memory methods (so no write-ahead log through this VFS)
// and no memory-mapped fetches.
const sqlite3_io_methods kShiftedMethods = {
    1,
    shifted_close,
    shifted_read,
    shifted_write,
    shifted_truncate,
    shifted_sync,
    shifted_file_size,
    shifted_lock,
    shifted_unlock,
    shifted_check_reserved_lock,
    shifted_file_control,
    shifted_sector_size,
    shifted_device_characteristics,
    nullptr,  // xShmMap
    nullptr,  // xShmLock
    nullptr,  // xShmBarrier
    nullptr,  // xShmUnmap
    nullptr,  // xFetch
    nullptr,  // xUnfetch
};

// The plain wrapper ("wendrosil-plain") moves nothing; it is there so that
// every write to a plain company file passes the snapshot copies too. The
// shared memory and memory-mapped reads of the default VFS stay available.
int plain_shm_map(sqlite3_file* file, int page, int size, int extend, void volatile** out) {
  if (inner_methods(file)->iVersion < 2 || !inner_methods(file)->xShmMap) return SQLITE_IOERR_SHMMAP;
  return inner_methods(file)->xShmMap(inner(file), page, size, extend, out);
}

int plain_shm_lock(sqlite3_file* file, int offset, int n, int flags) {
  if (inner_methods(file)->iVersion < 2 || !inner_methods(file)->xShmLock) return SQLITE_IOERR_SHMLOCK;
  return inner_methods(file)->xShmLock(inner(file), offset, n, flags);
}

void plain_shm_barrier(sqlite3_file* file) {
  if (inner_methods(file)->iVersion >= 2 && inner_methods(file)->xShmBarrier) inner_methods(file)->xShmBarrier(inner(file));
}

int plain_shm_unmap(sqlite3_file* file, int delete_flag) {
  if (inner_methods(file)->iVersion < 2 || !inner_methods(file)->xShmUnmap) return SQLITE_OK;
  return inner_methods(file)->xShmUnmap(inner(file), delete_flag);
}

int plain_fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
  if (inner_methods(file)->iVersion < 3 || !inner_methods(file)->xFetch) {
    *out = nullptr;
    return SQLITE_OK;
  }
  return inner_methods(file)->xFetch(inner(file), offset, amount, out);
}

int plain_unfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) {
  if (inner_methods(file)->iVersion < 3 || !inner_methods(file)->xUnfetch) return SQLITE_OK;
  return inner_methods(file)->xUnfetch(inner(file), offset, page);
}

int plain_file_control(sqlite3_file* file, int op, void* argument) {
  return inner_methods(file)->xFileControl(inner(file), op, argument);
}

const sqlite3_io_methods kPlainMethods = {
    3,
    shifted_close,
    shifted_read,
    shifted_write,
    shifted_truncate,
    shifted_sync,
    shifted_file_size,
    shifted_lock,
    shifted_unlock,
    shifted_check_reserved_lock,
    plain_file_control,
    shifted_sector_size,
    shifted_device_characteristics,
    plain_shm_map,
    plain_shm_lock,
    plain_shm_barrier,
    plain_shm_unmap,
    plain_fetch,
    plain_unfetch,
};

// A view's file: the database as its snapshot holds it, read-only. It takes
// no lock on the file, so the writers never wait for it; the snapshot stands
// still whatever they do.
int view_read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  return shifted(file)->view->read(inner(file), shift_of(file), buffer, amount, offset);
}

int view_write(sqlite3_file*, const void*, int, sqlite3_int64) { return SQLITE_IOERR_WRITE; }
int view_truncate(sqlite3_file*, sqlite3_int64) { return SQLITE_IOERR_TRUNCATE; }
int view_sync(sqlite3_file*, int) { return SQLITE_OK; }

int view_file_size(sqlite3_file* file, sqlite3_int64* size) {
  *size = shifted(file)->view->size();
  return SQLITE_OK;
}

int view_lock(sqlite3_file*, int) { return SQLITE_OK; }
int view_unlock(sqlite3_file*, int) { return SQLITE_OK; }

int view_check_reserved_lock(sqlite3_file*, int* reserved) {
  *reserved = 0;
  return SQLITE_OK;
}

const sqlite3_io_methods kViewMethods = {
    1,
    shifted_close,
    view_read,
    view_write,
    view_truncate,
    view_sync,
    view_file_size,
    view_lock,
    view_unlock,
    view_check_reserved_lock,
    shifted_file_control,
    shifted_sector_size,
    shifted_device_characteristics,
    nullptr,  // xShmMap
    nullptr,  // xShmLock
    nullptr,  // xShmBarrier
    nullptr,  // xShmUnmap
    nullptr,  // xFetch
    nullptr,  // xUnfetch
};

const VfsKind& kind_of(sqlite3_vfs* vfs) { return *static_cast<const VfsKind*>(vfs->pAppData); }

// ---- VFS entries.

int vfs_open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
  sqlite3_vfs* real = default_vfs();
  const VfsKind& kind = kind_of(vfs);
  ShiftedFile* wrapper = shifted(file);
  wrapper->base.pMethods = nullptr;
  const bool main_db = (flags & SQLITE_OPEN_MAIN_DB) != 0;
  wrapper->shift = main_db ? kind.shift : 0;
  wrapper->main_name = main_db ? name : nullptr;
  // A view reads the file its snapshot keeps; any other file it opens (the
  // target of a VACUUM INTO) is an ordinary one.
  wrapper->view = main_db && kind.view && name ? snapshot_of(name) : nullptr;
  sqlite3_file* real_file = inner(file);
  real_file->pMethods = nullptr;
  const int rc = real->xOpen(real, name, real_file, flags, out_flags);
  if (rc != SQLITE_OK) {
    // SQLite won't close a file whose open failed through us (our method
    // pointer stays empty), so close the inner one if it was left open.
    if (real_file->pMethods) real_file->pMethods->xClose(real_file);
    return rc;
  }
  if (real_file->pMethods)
    wrapper->base.pMethods = wrapper->view ? &kViewMethods : kind.shift ? &kShiftedMethods : &kPlainMethods;
  return rc;
}

int vfs_delete(sqlite3_vfs*, const char* name, int sync_dir) {
  sqlite3_vfs* real = default_vfs();
  return real->xDelete(real, name, sync_dir);
}

// The journal of the file a view reads belongs to the writers: seen by the
// view, it would look like a hot journal left by a crash, to be rolled back.
bool is_journal_of_a_snapshot(const std::string& name) {
  for (const std::string suffix : {"-journal", "-wal"})
    if (name.size() > suffix.size() && name.ends_with(suffix) &&
        snapshot_of(name.substr(0, name.size() - suffix.size()).c_str()))
      return true;
  return false;
}

int vfs_access(sqlite3_vfs* vfs, const char* name, int flags, int* result) {
  if (kind_of(vfs).view && name && is_journal_of_a_snapshot(name)) {
    *result = 0;
    return SQLITE_OK;
  }
  sqlite3_vfs* real = default_vfs();
  return real->xAccess(real, name, flags, result);
}

int vfs_full_pathname(sqlite3_vfs*, const char* name, int size, char* out) {
  sqlite3_vfs* real = default_vfs();
  return real->xFullPathname(real, name, size, out);
}

int vfs_randomness(sqlite3_vfs*, int size, char* out) {
  sqlite3_vfs* real = default_vfs();
  return real->xRandomness(real, size, out);
}

int vfs_sleep(sqlite3_vfs*, int microseconds) {
  sqlite3_vfs* real = default_vfs();
  return real->xSleep(real, microseconds);
}

int vfs_current_time(sqlite3_vfs*, double* now) {
  sqlite3_vfs* real = default_vfs();
  return real->xCurrentTime(real, now);
}

int vfs_get_last_error(sqlite3_vfs*, int size, char* out) {
  sqlite3_vfs* real = default_vfs();
  return real->xGetLastError(real, size, out);
}

int vfs_current_time_int64(sqlite3_vfs*, sqlite3_int64* now) {
  sqlite3_vfs* real = default_vfs();
  return real->xCurrentTimeInt64(real, now);
}

void fill_vfs(sqlite3_vfs& vfs, sqlite3_vfs* real, const char* name, const VfsKind* kind) {
  vfs.iVersion = 2;
  vfs.szOsFile = static_cast<int>(sizeof(ShiftedFile)) + real->szOsFile;
  vfs.mxPathname = real->mxPathname;
  vfs.pNext = nullptr;
  vfs.zName = name;
  vfs.pAppData = const_cast<VfsKind*>(kind);
  vfs.xOpen = vfs_open;
  vfs.xDelete = vfs_delete;
  vfs.xAccess = vfs_access;
  vfs.xFullPathname = vfs_full_pathname;
  vfs.xDlOpen = nullptr;
  vfs.xDlError = nullptr;
  vfs.xDlSym = nullptr;
  vfs.xDlClose = nullptr;
  vfs.xRandomness = vfs_randomness;
  vfs.xSleep = vfs_sleep;
  vfs.xCurrentTime = vfs_current_time;
  vfs.xGetLastError = vfs_get_last_error;
  vfs.xCurrentTimeInt64 = vfs_current_time_int64;
}

void register_vfs() {
  sqlite3_initialize();
  sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
  if (!real) stop("SQLite has a default VFS");
  g_default_vfs.store(real, std::memory_order_release);

  fill_vfs(g_vfs, real, kVfsName, &kShifting);
  fill_vfs(g_plain_vfs, real, kPlainVfsName, &kPlain);
  fill_vfs(g_view_vfs, real, kViewVfsName, &kShiftingView);
  fill_vfs(g_plain_view_vfs, real, kPlainViewVfsName, &kPlainView);
  for (sqlite3_vfs* vfs : {&g_vfs, &g_plain_vfs, &g_view_vfs, &g_plain_view_vfs})
    if (const int rc = sqlite3_vfs_register(vfs, 0); rc != SQLITE_OK)
      stop("registering the company file VFS: " + std::to_string(rc));
}

}  // namespace

void ensure_vfs_registered() { std::call_once(g_registration, register_vfs); }

std::string vfs_name() {
  ensure_vfs_registered();
  return default_vfs()->zName;
}

std::string company_file_uri(const std::filesystem::path& path, const std::string& vfs) {
  return db::file_uri(path) + "?vfs=" + vfs;
}

std::string raw_key_pragma_value(const CompanyKey& key) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string value = "\"x'";
  for (std::uint8_t byte : key) {
    value += kHex[byte >> 4];
    value += kHex[byte & 0x0F];
  }
  value += "'\"";
  return value;
}

db::ConnectOptions keyed_connect_options(const std::filesystem::path& path,
                                         const CompanyKey& key) {
  ensure_vfs_registered();
  db::ConnectOptions options;
  options.path = path;
  options.vfs = kVfsName;
  options.pragma("key", raw_key_pragma_value(key));
  return options;
}

db::ConnectOptions plain_connect_options(const std::filesystem::path& path) {
  ensure_vfs_registered();
  db::ConnectOptions options;
  options.path = path;
  options.vfs = kPlainVfsName;
  return options;
}

}  // namespace file_vfs
