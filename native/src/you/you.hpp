#pragma once
// Per-user settings ("you.json") and the first-launch flag.
#include <atomic>
#include <filesystem>
#include <optional>

#include <nlohmann/json.hpp>

namespace you {

using FirstLaunch = std::atomic<bool>;

// Reads "you.json" from the data folder afresh. A missing or unreadable file, text
// that is not JSON, or JSON that is not an object gives an empty object.
nlohmann::ordered_json read_you_settings(const std::optional<std::filesystem::path>& data_folder);

}  // namespace you
