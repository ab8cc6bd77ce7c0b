#pragma once
// Per-user settings ("you.json" in the data folder) and the first-launch flag.
// The settings follow the person from company to company: their name, theme,
// account-code and ledger-view choices, and any keys a newer version added.
#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/result.hpp"

namespace you {

using FirstLaunch = std::atomic<bool>;
using DataFolder = std::optional<std::filesystem::path>;

// The data folder joined with "you.json"; fails when the folder is unknown.
lib::Result<std::filesystem::path> you_settings_path(const DataFolder& data_folder);

// Reads "you.json" afresh. A missing or unreadable file, text that is not JSON,
// or JSON that is not an object gives an empty object.
nlohmann::ordered_json read_you_settings(const DataFolder& data_folder);

// The file's text for a settings object: two-space indentation, keys in
// ascending byte order at every level, no line feed after the closing brace,
// "{}" when empty. Text that isn't valid UTF-8 is replaced, never refused.
std::string you_settings_text(const nlohmann::ordered_json& settings);

// Writes the whole object, creating the data folder (and its parents) first.
// The file is replaced through a synced temporary file and a rename, so after a
// failure it holds exactly its earlier content. Fails with the file system's text.
// Callers that change what they read use change_you_settings instead.
lib::Status write_you_settings(const DataFolder& data_folder, const nlohmann::ordered_json& settings);

// Writes the file `name` of the data folder whole (through a synced temporary
// file and a rename), creating the folder and its parents first. Fails with
// the file system's text, or when the folder is unknown.
lib::Status write_data_file(const DataFolder& data_folder, const std::string& name, std::string_view contents);

// Reads the file, lets `change` edit the object and writes it back, all under
// one process-wide lock: two writers at once (a theme saved while a name is
// filled in) never drop each other's keys. A failure of the write is answered
// and the file keeps its earlier content.
lib::Status change_you_settings(const DataFolder& data_folder,
                                const std::function<void(nlohmann::ordered_json&)>& change);

// The "name" entry when it is a text (the empty text included), else none.
std::optional<std::string> you_name(const DataFolder& data_folder);

}  // namespace you
