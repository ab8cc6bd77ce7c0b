#pragma once
// How company files are named and placed: the stem of a file name, the
// company-file extension, the company's own folder and its attachments folder.
#include <filesystem>
#include <optional>
#include <string>

#include "lib/result.hpp"

namespace company {

// The text of bytes that may not be UTF-8, each bad byte replaced by U+FFFD.
std::string lossy_text(const std::string& bytes);
bool is_valid_utf8(const std::string& bytes);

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

// The path with the extension "wendrosil" (replacing any other).
std::filesystem::path with_company_extension(const std::filesystem::path& path);

// Where a new company file is to live: in a folder named after its stem, made
// when missing, unless the chosen folder already carries that name. A relative
// path is refused (require_full_path).
lib::Result<std::filesystem::path> company_folder_path(const std::filesystem::path& path);

// "<stem> attachments" beside the company file (not created here).
std::filesystem::path attachments_folder(const std::filesystem::path& company_path);

}  // namespace company
