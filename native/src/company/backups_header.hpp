#pragma once
// The company-file header of a backup. A backup of a protected company file
// starts with a fresh 4,096-byte header carrying the file's current lock box,
// so it opens like the company file itself; the database follows it, written
// by SQLite through the company file VFS.
#include <filesystem>
#include <string>

#include "cipher/header.hpp"
#include "lib/result.hpp"

namespace company {

// The 4,096 bytes of a fresh header: the first line, the lock box in slot 0
// with generation 1, slot 1 left zero. Fails when the lock box doesn't fit.
lib::Result<std::string> fresh_header(const cipher::Unlock& unlock);

// Writes a fresh header with the company file's current lock box at the start
// of `target` (created when missing) and syncs it. Nothing is written when
// the company file has no header. Failure: "Couldn't write {}: {}".
lib::Status copy_fresh_header(const std::filesystem::path& company_path,
                              const std::filesystem::path& target);

}  // namespace company
