#pragma once
// Where company files go: the company-file extension, the company's own folder
// and its attachments folder.
#include <filesystem>

#include "lib/result.hpp"

namespace company {

// The path with the extension "wendrosil" (replacing any other).
std::filesystem::path with_company_extension(const std::filesystem::path& path);

// Where a new company file is to live: in a folder named after its stem, made
// when missing, unless the chosen folder already carries that name. A relative
// path is refused (lib::require_full_path).
lib::Result<std::filesystem::path> company_folder_path(const std::filesystem::path& path);

// "<stem> attachments" beside the company file (not created here).
std::filesystem::path attachments_folder(const std::filesystem::path& company_path);

}  // namespace company
