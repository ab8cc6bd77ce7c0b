#pragma once
// The attachments folder beside a company file: copying a picked file into it
// under a readable name that never holds two different contents, telling the
// page when the folder is first made, and finding and opening a stored file
// again without ever leaving the folder.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "company/state.hpp"
#include "lib/dispatch.hpp"
#include "shell/events.hpp"

namespace attachments {

inline constexpr std::uint64_t kMaxAttachmentBytes = 52'428'800;  // 50 MiB
inline constexpr const char* kFolderCreatedEvent = "attachments-folder-created";
inline constexpr const char* kOutsideFolderText =
    "That attachment's location isn't inside the company's attachments folder, so it wasn't opened.";

struct StoredFile {
  std::string stored_name;  // the path inside the attachments folder, pieces joined with "/"
  std::uint64_t size = 0;
  bool written = false;  // this store made the file; false when the same content was already there
};

// Copies `source` into the company's attachments folder under the cleaned
// folder pieces, named after `base` (or the source's own stem) with the
// source's extension. The same content under the same name is stored once;
// different content takes the next free "name (n)". Sends
// "attachments-folder-created" when this store made the folder.
lib::Result<StoredFile> store_attachment_file(shell::Events& events, const std::filesystem::path& company_path,
                                              const std::string& source, const std::vector<std::string>& pieces,
                                              const std::optional<std::string>& base);

// The stored file's full path (not resolved), or the refusal when the name
// would lead outside the folder.
lib::Result<std::filesystem::path> resolve_stored_name(const std::filesystem::path& company_path,
                                                       const std::string& stored_name);

// Opens the stored file in its default application.
lib::Status open_stored_attachment(const std::filesystem::path& company_path, const std::string& stored_name);

// Hands a file or folder to the desktop to open; does not wait.
lib::Status open_with_system(const std::filesystem::path& path);

// The open company for a command that stores a file or writes an attachment
// row: refused as the write gate refuses (no company, View only, read-only).
lib::Result<company::OpenCompany> company_for_changes(lib::App& app);

// The file's own name as text, or `fallback` when it has none or it isn't text.
std::string shown_file_name(const std::string& path, const char* fallback);

// Command show_attachments_folder.
lib::Result<nlohmann::ordered_json> show_attachments_folder(lib::App& app, const lib::Args& args);

}  // namespace attachments
