#pragma once
// File names and paths: the text of a name that may not be UTF-8, the stem of
// a file name, and paths compared component by component.
#include <filesystem>
#include <optional>
#include <string>

#include "lib/result.hpp"

namespace lib {

// The text of bytes that may not be UTF-8, each bad byte replaced by U+FFFD.
std::string lossy_text(const std::string& bytes);
bool is_valid_utf8(const std::string& bytes);

// The path's file name; empty when it has none or it is "." or "..".
std::string file_name_of(const std::filesystem::path& path);

// The stem of a file name by the last-dot rule: the name without what follows
// its last dot, the whole name when that dot is its first character.
std::string stem_of(const std::string& name);

// The file name without what follows its last dot; a name whose only dot is its
// first character is its own stem. None when the path has no file name.
std::optional<std::string> file_stem(const std::filesystem::path& path);

// True when the system can report on the path (its metadata can be read,
// symbolic links followed).
bool metadata_readable(const std::filesystem::path& path);

// True when the two paths have the same components (a trailing separator or a
// repeated one makes no difference).
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);
// True when `path` lies in `folder`, compared component by component.
bool starts_with_folder(const std::filesystem::path& path, const std::filesystem::path& folder);

// A company file, a backup or a folder for them is always named by its full
// path: a relative one would land wherever the program happened to be started.
// The refusal names the path as given; nothing has been touched by then.
lib::Status require_full_path(const std::filesystem::path& path);

}  // namespace lib
