#pragma once
// A copy of a database file as it stood at one moment, made while the program
// goes on writing to the file.
//
// Every connection to a company file goes through one of the program's own
// VFS names ("wendrosil", "wendrosil-plain"). While a copy runs, a write or a
// truncate of its file first hands the copy the bytes it is about to change;
// the copy takes the rest of the file as it is, skipping what was handed
// over. So the copy holds no lock on the file and a save never waits for it
// (a read transaction held for the copy would: a rollback journal commits
// only once every reader has left), yet what a save changes reaches the copy
// as it was before the save.
//
// Only writes through those VFS names in this process are seen. That is every
// write the program makes to an open company file; the in-use lock keeps other
// computers from writing to it meanwhile.
#include <sqlcipher/sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lib/result.hpp"

namespace file_vfs {

class SnapshotCopy {
 public:
  // Large blocks keep the system calls few; much larger ones copy slower
  // (the buffer leaves the CPU's caches).
  static constexpr std::size_t kDefaultBlock = std::size_t{1} << 20;

  // Starts a copy of `reader`'s main database into `target` (created when
  // missing, not truncated), the database's byte 0 at `target_offset` (a
  // protected copy's header goes before it).
  //
  // `reader` must hold a read transaction when this is called: SQLite writes
  // a database file only under its exclusive lock, so no write is half done
  // in the file, and none can start before the copy is watching. The
  // transaction may end once this returns; the connection must stay open
  // until the copy is dropped, since the rest is read through it.
  static lib::Result<std::unique_ptr<SnapshotCopy>> start(sqlite3* reader, const std::filesystem::path& target,
                                                          std::int64_t target_offset);

  SnapshotCopy(const SnapshotCopy&) = delete;
  SnapshotCopy& operator=(const SnapshotCopy&) = delete;
  // Stops watching the file's writes; the target stays as it is.
  ~SnapshotCopy();

  // Copies what no write has handed over yet, `block` bytes at a time (a
  // multiple of 4096), calling `after_block` after each block. Answers the
  // first failure, also one met while a write handed bytes over (the write
  // itself went on).
  lib::Status copy_rest(std::size_t block = kDefaultBlock, const std::function<void()>& after_block = {});

  // The database's size in bytes when the copy started: the copy's length
  // behind `target_offset`.
  std::int64_t size() const { return size_; }

  // For the VFS: a write or truncate through `file` is about to change
  // [offset, offset + amount) of this copy's file.
  void before_change(sqlite3_file* file, std::int64_t offset, std::int64_t amount);
  const std::string& file_name() const { return name_; }

 private:
  SnapshotCopy() = default;
  // Reads [offset, offset + size) of the database through `file` and writes
  // it to the target. Called with mutex_ held for the read.
  lib::Status read_span(sqlite3_file* file, std::int64_t offset, std::int64_t size, std::vector<char>& buffer);
  lib::Status write_target(const char* bytes, std::int64_t size, std::int64_t offset);

  std::string name_;                // SQLite's name of the database file
  sqlite3_file* source_ = nullptr;  // the reader's file
  int target_ = -1;
  std::int64_t target_offset_ = 0;
  std::int64_t size_ = 0;

  std::mutex mutex_;
  std::vector<bool> taken_;  // per 4096-byte unit: in the target already, or on its way by a write
  lib::Status failed_;
};

// For the VFS: whether any copy runs, and handing the bytes a write through
// `file` (a main database named `name`) is about to change to the copies of
// that file.
bool snapshot_copies_running();
void preserve_for_snapshot_copies(sqlite3_file* file, const char* name, std::int64_t offset, std::int64_t amount);

}  // namespace file_vfs
