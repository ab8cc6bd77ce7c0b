#include "file_vfs/snapshot.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "file_vfs/file_vfs.hpp"

namespace file_vfs {

namespace {

// What the snapshot keeps track of: SQLite writes whole pages, and company
// files use pages of this size (larger pages are whole numbers of units).
constexpr std::int64_t kUnit = 4096;

// The snapshots kept, for the VFS's writes and views to find theirs.
// `running` lets a write that no snapshot concerns pass without the mutex.
struct Registry {
  std::mutex mutex;
  std::vector<Snapshot*> snapshots;
  std::atomic<int> running{0};
};

Registry& registry() {
  static Registry instance;
  return instance;
}

// The view VFS of the VFS `reader` goes through, or empty when that isn't
// one of the program's: writes through another VFS would go unseen.
std::string view_of_reader_vfs(sqlite3* reader) {
  sqlite3_vfs* vfs = nullptr;
  if (sqlite3_file_control(reader, "main", SQLITE_FCNTL_VFS_POINTER, &vfs) != SQLITE_OK || !vfs) return {};
  const std::string name = vfs->zName;
  if (name == kVfsName) return kViewVfsName;
  if (name == kPlainVfsName) return kPlainViewVfsName;
  return {};
}

bool read_ok(int rc) { return rc == SQLITE_OK || rc == SQLITE_IOERR_SHORT_READ; }

bool pread_all(int fd, char* bytes, std::int64_t size, std::int64_t offset) {
  while (size > 0) {
    const ssize_t n = ::pread(fd, bytes, static_cast<std::size_t>(size), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= n;
    offset += n;
  }
  return true;
}

bool pwrite_all(int fd, const char* bytes, std::int64_t size, std::int64_t offset) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, bytes, static_cast<std::size_t>(size), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    bytes += n;
    size -= n;
    offset += n;
  }
  return true;
}

}  // namespace

lib::Result<std::unique_ptr<Snapshot>> Snapshot::start(sqlite3* reader, const std::filesystem::path& store,
                                                       std::int64_t store_offset) {
  const std::string view = view_of_reader_vfs(reader);
  if (view.empty()) return lib::fail("The company file isn't open through the program's own file layer.");
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(reader, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
    return lib::fail("The company file isn't open.");
  const char* name = sqlite3_db_filename(reader, "main");
  if (!name || !*name) return lib::fail("The company file isn't open.");
  sqlite3_int64 size = 0;
  if (file->pMethods->xFileSize(file, &size) != SQLITE_OK) return lib::fail("Couldn't read the company file.");

  std::unique_ptr<Snapshot> snapshot(new Snapshot());
  snapshot->name_ = name;
  snapshot->view_vfs_ = view;
  snapshot->store_offset_ = store_offset;
  snapshot->size_ = size;
  snapshot->slot_of_.assign(static_cast<std::size_t>((size + kUnit - 1) / kUnit), -1);
  snapshot->store_ = ::open(store.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (snapshot->store_ < 0) return lib::fail(std::error_code(errno, std::generic_category()).message());
  if (::ftruncate(snapshot->store_, static_cast<off_t>(store_offset)) != 0)
    return lib::fail(std::error_code(errno, std::generic_category()).message());

  Registry& all = registry();
  std::lock_guard guard(all.mutex);
  all.snapshots.push_back(snapshot.get());
  all.running.fetch_add(1, std::memory_order_acq_rel);
  return snapshot;
}

Snapshot::~Snapshot() {
  {
    Registry& all = registry();
    std::lock_guard guard(all.mutex);
    const auto found = std::find(all.snapshots.begin(), all.snapshots.end(), this);
    if (found != all.snapshots.end()) {
      all.snapshots.erase(found);
      all.running.fetch_sub(1, std::memory_order_acq_rel);
    }
  }
  if (store_ >= 0) ::close(store_);
}

std::int64_t Snapshot::kept_bytes() const {
  std::lock_guard guard(mutex_);
  return slots_ * kUnit;
}

// Called with mutex_ held.
bool Snapshot::keep_unit(sqlite3_file* file, std::int64_t unit, std::vector<char>& buffer) {
  const std::int64_t from = unit * kUnit;
  const std::int64_t length = std::min(kUnit, size_ - from);
  buffer.assign(static_cast<std::size_t>(kUnit), 0);
  if (!read_ok(file->pMethods->xRead(file, buffer.data(), static_cast<int>(length), from))) return false;
  if (!pwrite_all(store_, buffer.data(), kUnit, store_offset_ + slots_ * kUnit)) return false;
  slot_of_[static_cast<std::size_t>(unit)] = slots_++;
  return true;
}

void Snapshot::before_change(sqlite3_file* file, std::int64_t offset, std::int64_t amount) {
  if (offset < 0 || amount <= 0 || offset >= size_) return;
  const std::int64_t end = amount >= size_ - offset ? size_ : offset + amount;
  std::lock_guard guard(mutex_);
  if (failed_) return;
  std::vector<char> buffer;
  for (std::int64_t unit = offset / kUnit, last = (end - 1) / kUnit; unit <= last; ++unit) {
    if (slot_of_[static_cast<std::size_t>(unit)] >= 0) continue;
    // A failure here must not fail the write: the snapshot is spoilt
    // instead, and its view's reads fail.
    if (!keep_unit(file, unit, buffer)) {
      failed_ = true;
      return;
    }
  }
}

int Snapshot::read(sqlite3_file* live, std::int64_t shift, void* buffer, int amount, std::int64_t offset) {
  auto* out = static_cast<char*>(buffer);
  std::memset(out, 0, static_cast<std::size_t>(amount));
  // Under the mutex: a write that hands a unit over does so before it changes
  // the file, so a unit found unchanged here is still as it was.
  std::lock_guard guard(mutex_);
  if (failed_) return SQLITE_IOERR_READ;
  const std::int64_t end = std::min(offset + amount, size_);
  for (std::int64_t position = offset; position < end;) {
    const std::int64_t unit = position / kUnit;
    const std::int64_t piece = std::min((unit + 1) * kUnit, end) - position;
    char* into = out + (position - offset);
    const std::int64_t slot = slot_of_[static_cast<std::size_t>(unit)];
    if (slot >= 0) {
      if (!pread_all(store_, into, piece, store_offset_ + slot * kUnit + (position - unit * kUnit)))
        return SQLITE_IOERR_READ;
    } else {
      const int rc = live->pMethods->xRead(live, into, static_cast<int>(piece), position + shift);
      if (!read_ok(rc)) return rc;
    }
    position += piece;
  }
  return offset + amount > size_ ? SQLITE_IOERR_SHORT_READ : SQLITE_OK;
}

bool snapshots_running() { return registry().running.load(std::memory_order_acquire) > 0; }

void preserve_for_snapshots(sqlite3_file* file, const char* name, std::int64_t offset, std::int64_t amount) {
  Registry& all = registry();
  std::lock_guard guard(all.mutex);
  for (Snapshot* snapshot : all.snapshots)
    if (snapshot->file_name() == name) snapshot->before_change(file, offset, amount);
}

Snapshot* snapshot_of(const char* name) {
  Registry& all = registry();
  std::lock_guard guard(all.mutex);
  for (Snapshot* snapshot : all.snapshots)
    if (snapshot->file_name() == name) return snapshot;
  return nullptr;
}

}  // namespace file_vfs
