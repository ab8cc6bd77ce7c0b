#pragma once
// Small file helpers shared by the modules that keep JSON files.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lib/result.hpp"

namespace lib {

// The whole file as text, or none when it can't be read.
std::optional<std::string> read_text_file(const std::filesystem::path& path);

// Writes the file through a temporary file beside it, synced, then renamed over
// it, so readers see either the old or the new content, never a part. A new
// file gets `mode` less the process's file-creation mask.
Status write_file_atomically(const std::filesystem::path& path, std::string_view contents, unsigned mode = 0666);

// Writes every byte to the open file, going on after partial and interrupted
// writes; the failure is the system's text.
Status write_all(int fd, std::string_view contents);

// True when something is at the path, a dangling symbolic link too; false when
// nothing is there or the system can't tell.
bool entry_exists(const std::filesystem::path& path);

// True when path lies inside folder, compared component by component after both
// are made canonical (symbolic links followed). A missing path is not inside.
bool is_inside(const std::filesystem::path& path, const std::filesystem::path& folder);

// Copies a folder with everything in it: folders are made (missing parents
// too), files are copied with their permission bits, replacing files of the
// same name, and a symbolic link is copied as the file it leads to. The first
// failure ends the copy and is answered; what was copied before it stays.
Status copy_folder(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace lib
