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

enum class Call { Write, Sync, Truncate, Any };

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

std::string describe(const Plan& plan);
std::string describe(Fault fault);
std::string describe(Call call);

}  // namespace testing_support::faults
