#include "file_vfs/snapshot_copy.hpp"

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

// What the copy keeps track of: SQLite writes whole pages, and company files
// use pages of this size (larger pages are whole numbers of units).
constexpr std::int64_t kUnit = 4096;

// The copies running, for the VFS's writes to find theirs. `running` lets a
// write that no copy concerns pass without taking the mutex.
struct Registry {
  std::mutex mutex;
  std::vector<SnapshotCopy*> copies;
  std::atomic<int> running{0};
};

Registry& registry() {
  static Registry instance;
  return instance;
}

std::string snapshot_errno_text(int error) { return std::error_code(error, std::generic_category()).message(); }

bool through_own_vfs(sqlite3* reader) {
  sqlite3_vfs* vfs = nullptr;
  if (sqlite3_file_control(reader, "main", SQLITE_FCNTL_VFS_POINTER, &vfs) != SQLITE_OK || !vfs) return false;
  const std::string name = vfs->zName;
  return name == kVfsName || name == kPlainVfsName;
}

// Bytes past the end of the file read as zeros, as SQLite's own reads do.
bool read_ok(int rc) { return rc == SQLITE_OK || rc == SQLITE_IOERR_SHORT_READ; }

}  // namespace

lib::Result<std::unique_ptr<SnapshotCopy>> SnapshotCopy::start(sqlite3* reader, const std::filesystem::path& target,
                                                               std::int64_t target_offset) {
  // A connection through another VFS would copy while writes go unseen.
  if (!through_own_vfs(reader)) return lib::fail("The company file isn't open through the program's own file layer.");
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(reader, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
    return lib::fail("The company file isn't open.");
  const char* name = sqlite3_db_filename(reader, "main");
  if (!name || !*name) return lib::fail("The company file isn't open.");
  sqlite3_int64 size = 0;
  if (file->pMethods->xFileSize(file, &size) != SQLITE_OK) return lib::fail("Couldn't read the company file.");

  std::unique_ptr<SnapshotCopy> copy(new SnapshotCopy());
  copy->name_ = name;
  copy->source_ = file;
  copy->target_offset_ = target_offset;
  copy->size_ = size;
  copy->taken_.assign(static_cast<std::size_t>((size + kUnit - 1) / kUnit), false);
  copy->target_ = ::open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (copy->target_ < 0) return lib::fail(snapshot_errno_text(errno));

  Registry& all = registry();
  std::lock_guard guard(all.mutex);
  all.copies.push_back(copy.get());
  all.running.fetch_add(1, std::memory_order_acq_rel);
  return copy;
}

SnapshotCopy::~SnapshotCopy() {
  {
    Registry& all = registry();
    std::lock_guard guard(all.mutex);
    const auto found = std::find(all.copies.begin(), all.copies.end(), this);
    if (found != all.copies.end()) {
      all.copies.erase(found);
      all.running.fetch_sub(1, std::memory_order_acq_rel);
    }
  }
  if (target_ >= 0) ::close(target_);
}

lib::Status SnapshotCopy::write_target(const char* bytes, std::int64_t size, std::int64_t offset) {
  offset += target_offset_;
  while (size > 0) {
    const ssize_t n = ::pwrite(target_, bytes, static_cast<std::size_t>(size), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return lib::fail(snapshot_errno_text(errno));
    bytes += n;
    size -= n;
    offset += n;
  }
  return {};
}

lib::Status SnapshotCopy::read_span(sqlite3_file* file, std::int64_t offset, std::int64_t size,
                                    std::vector<char>& buffer) {
  while (size > 0) {
    const std::int64_t amount = std::min<std::int64_t>(size, static_cast<std::int64_t>(buffer.size()));
    if (!read_ok(file->pMethods->xRead(file, buffer.data(), static_cast<int>(amount), offset)))
      return lib::fail("Couldn't read the company file.");
    if (auto written = write_target(buffer.data(), amount, offset); !written) return written;
    offset += amount;
    size -= amount;
  }
  return {};
}

void SnapshotCopy::before_change(sqlite3_file* file, std::int64_t offset, std::int64_t amount) {
  if (offset < 0 || amount <= 0 || offset >= size_) return;
  const std::int64_t end = amount >= size_ - offset ? size_ : offset + amount;
  std::lock_guard guard(mutex_);
  if (!failed_) return;
  std::vector<char> buffer;
  // Runs of units not yet taken, each read as it stands before the change.
  for (std::int64_t unit = offset / kUnit, last = (end - 1) / kUnit; unit <= last;) {
    if (taken_[static_cast<std::size_t>(unit)]) {
      ++unit;
      continue;
    }
    std::int64_t run_end = unit;
    while (run_end <= last && !taken_[static_cast<std::size_t>(run_end)]) taken_[static_cast<std::size_t>(run_end++)] = true;
    const std::int64_t from = unit * kUnit, to = std::min(run_end * kUnit, size_);
    if (buffer.empty()) buffer.resize(static_cast<std::size_t>(std::min<std::int64_t>(to - from, kDefaultBlock)));
    // A failure here must not fail the write: the copy is spoilt instead,
    // and copy_rest answers it.
    if (auto kept = read_span(file, from, to - from, buffer); !kept) {
      failed_ = kept;
      return;
    }
    unit = run_end;
  }
}

lib::Status SnapshotCopy::copy_rest(std::size_t block, const std::function<void()>& after_block) {
  const std::int64_t block_size = std::max<std::int64_t>(kUnit, static_cast<std::int64_t>(block) / kUnit * kUnit);
  std::vector<char> buffer(static_cast<std::size_t>(block_size));
  std::vector<bool> wanted;
  for (std::int64_t offset = 0; offset < size_; offset += block_size) {
    const std::int64_t amount = std::min(block_size, size_ - offset);
    const std::int64_t first = offset / kUnit, units = (amount + kUnit - 1) / kUnit;
    bool any = false;
    {
      // Read and claim under the mutex: a write that comes after finds its
      // units taken and changes the file freely; one that came before has
      // handed its units over, and they are skipped here.
      std::lock_guard guard(mutex_);
      if (!failed_) return failed_;
      wanted.assign(static_cast<std::size_t>(units), false);
      for (std::int64_t i = 0; i < units; ++i) {
        const auto unit = static_cast<std::size_t>(first + i);
        if (taken_[unit]) continue;
        taken_[unit] = true;
        wanted[static_cast<std::size_t>(i)] = any = true;
      }
      if (any && !read_ok(source_->pMethods->xRead(source_, buffer.data(), static_cast<int>(amount), offset)))
        failed_ = lib::fail("Couldn't read the company file.");
      if (!failed_) return failed_;
    }
    for (std::int64_t i = 0; any && i < units;) {
      if (!wanted[static_cast<std::size_t>(i)]) {
        ++i;
        continue;
      }
      std::int64_t run_end = i;
      while (run_end < units && wanted[static_cast<std::size_t>(run_end)]) ++run_end;
      const std::int64_t from = i * kUnit, to = std::min(run_end * kUnit, amount);
      if (auto written = write_target(buffer.data() + from, to - from, offset + from); !written) {
        std::lock_guard guard(mutex_);
        failed_ = written;
        return written;
      }
      i = run_end;
    }
    if (after_block) after_block();
  }
  std::lock_guard guard(mutex_);
  return failed_;
}

bool snapshot_copies_running() { return registry().running.load(std::memory_order_acquire) > 0; }

void preserve_for_snapshot_copies(sqlite3_file* file, const char* name, std::int64_t offset, std::int64_t amount) {
  Registry& all = registry();
  std::lock_guard guard(all.mutex);
  for (SnapshotCopy* copy : all.copies)
    if (copy->file_name() == name) copy->before_change(file, offset, amount);
}

}  // namespace file_vfs
