#pragma once
// A database file as it stood at one moment, readable while the program goes
// on writing to the file.
//
// Every connection to a company file goes through one of the program's own
// VFS names ("wendrosil", "wendrosil-plain"). While a snapshot is kept, a
// write or a truncate of its file first hands the snapshot the bytes it is
// about to change, which go into a store file of their own. A connection
// opened on the file through the snapshot's view VFS (view_vfs()) reads those
// kept bytes where the file has changed and the file itself everywhere else:
// the database as it stood at the start. It takes no lock on the file, so
// writes never wait for it (a read transaction held as long would: a rollback
// journal commits only once every reader has left), and nothing is copied
// but what the writes change.
//
// Only writes through those VFS names in this process are seen. That is every
// write the program makes to an open company file; the in-use lock keeps other
// computers from writing to it meanwhile.
#include <sqlcipher/sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lib/result.hpp"

namespace file_vfs {

// The view names: "wendrosil" and "wendrosil-plain" reading a snapshot.
inline constexpr const char* kViewVfsName = "wendrosil-view";
inline constexpr const char* kPlainViewVfsName = "wendrosil-plain-view";

class Snapshot {
 public:
  // Starts keeping `reader`'s main database as it stands now. The bytes that
  // later writes change go into `store` (created or emptied), from
  // `store_offset` on: the caller may keep bytes of its own before that.
  //
  // `reader` must hold a read transaction when this is called: SQLite writes
  // a database file only under its exclusive lock, so no write is half done
  // in the file, and none can start before the snapshot is watching. The
  // transaction and the connection may end once this returns.
  static lib::Result<std::unique_ptr<Snapshot>> start(sqlite3* reader, const std::filesystem::path& store,
                                                      std::int64_t store_offset);

  Snapshot(const Snapshot&) = delete;
  Snapshot& operator=(const Snapshot&) = delete;
  // Stops watching the file's writes. Close the view's connections first.
  ~Snapshot();

  // The VFS through which a read-only connection to the same file reads
  // the snapshot (the reader's VFS, as a view).
  const std::string& view_vfs() const { return view_vfs_; }
  // The database's size in bytes at the start.
  std::int64_t size() const { return size_; }
  // Bytes kept for the snapshot so far.
  std::int64_t kept_bytes() const;

  // For the VFS: a write or truncate through `file` is about to change
  // [offset, offset + amount) of the snapshot's file.
  void before_change(sqlite3_file* file, std::int64_t offset, std::int64_t amount);
  // For the VFS: a view's read of [offset, offset + amount) of the database,
  // through `live`, the view's own handle on the file, where the database
  // starts `shift` bytes in. Answers an SQLite result code.
  int read(sqlite3_file* live, std::int64_t shift, void* buffer, int amount, std::int64_t offset);
  const std::string& file_name() const { return name_; }

 private:
  Snapshot() = default;
  bool keep_unit(sqlite3_file* file, std::int64_t unit, std::vector<char>& buffer);

  std::string name_;  // SQLite's name of the database file
  std::string view_vfs_;
  int store_ = -1;
  std::int64_t store_offset_ = 0;
  std::int64_t size_ = 0;

  mutable std::mutex mutex_;
  std::vector<std::int64_t> slot_of_;  // per 4096-byte unit: its place in the store, or -1 while unchanged
  std::int64_t slots_ = 0;
  bool failed_ = false;  // a change couldn't be kept: the view reads fail from then on
};

// For the VFS: whether any snapshot is kept; handing the bytes a write
// through `file` (a main database named `name`) is about to change to the
// snapshots of that file; and the snapshot a view of `name` reads, or none.
bool snapshots_running();
void preserve_for_snapshots(sqlite3_file* file, const char* name, std::int64_t offset, std::int64_t amount);
Snapshot* snapshot_of(const char* name);

}  // namespace file_vfs
