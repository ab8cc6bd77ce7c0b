#pragma once
// A fault-injecting file layer for tests. It is registered as SQLite's default
// VFS, wrapping the real one, before anything opens a database, so every
// company file, journal and backup that SQLite writes passes through it (the
// company file VFS wraps it in turn, so encrypted files do too). While it only
// counts, it changes nothing; armed, it makes the Nth write, sync or truncate
// fail the way a disk does, or cuts the power there.
//
// Power loss: whatever was written to a file since its last sync may not be on
// the disk. At the cut, the layer copies the world's folder as the disk holds
// it (every file as of its last sync) into a folder of its own, and every later
// read and write fails. A test then puts that copy in place of the folder and
// starts the application afresh, as after a reboot.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace testing_support::faults {

// SQLite's own calls through the VFS (Write, Sync, Truncate), and the program's
// own file calls outside SQLite (FileWrite, FileSync, Rename: copies, renames,
// the JSON files), which a test program sees only when it links
// fault_syscalls.cpp. Any counts them all.
enum class Call { Write, Sync, Truncate, FileWrite, FileSync, Rename, Any };

enum class Fault {
  Eio,         // the call fails once with an I/O error; later calls work
  NoSpace,     // the disk is full: this write and every later one fail
  ShortWrite,  // the write stores the first half of its bytes, then the disk is full
  PowerLoss,   // unsynced data is lost and the machine stops
};

struct Plan {
  Call call = Call::Write;
  int position = 1;  // the Nth call of that kind, counted from 1
  Fault fault = Fault::Eio;
};

struct Counts {
  int writes = 0;
  int syncs = 0;
  int truncates = 0;
  int file_writes = 0;
  int file_syncs = 0;
  int renames = 0;
  int of(Call call) const;
};

// Registers the layer as SQLite's default VFS; once per process, before the
// first database opens. Answers false when the company file VFS was already
// registered on top of the plain default (encrypted files would then bypass it).
bool install();

// Starts counting from zero with no fault armed. `world` is the folder whose
// files a power loss saves.
void count_only(const std::filesystem::path& world);
// Starts counting from zero with `plan` armed; a power loss saves the world
// into `saved_world`.
void arm(const Plan& plan, const std::filesystem::path& world, const std::filesystem::path& saved_world);
// Stops injecting and counting; files forget their unsynced state.
void disarm();

Counts counts();
// True once the armed fault has happened.
bool fired();

// For the program's own file calls (fault_syscalls.cpp): whether a call on
// the file at `path` (empty: not a file of the world) should fail, and how.
// Counts the call when it is the world's. While the layer itself is busy (a
// power cut copying the world) nothing is counted or failed.
std::optional<Fault> next_file_call(Call call, const std::string& path);
// A write of the program's own at `offset` of the file at `path` that is about
// to happen: kept so a power cut can undo it until the file is synced.
void remember_file_write(const std::string& path, long long offset, long long amount);
void file_synced(const std::string& path);
void file_renamed(const std::string& from, const std::string& to);
// True while counting or armed: the program's file calls are worth looking at.
bool watching();

std::string describe(const Plan& plan);
std::string describe(Fault fault);
std::string describe(Call call);

}  // namespace testing_support::faults
