/*
 * Keeps the page's values as one JSON object in a file of the data folder. A read passes on the
 * texts alone; a change is checked, merged into a fresh read and written back whole, so entries
 * the read left out are gone from the file afterwards. A mutex covers that sequence, while plain
 * reads don't take it.
 */
#include "you/page_storage.hpp"

#include <mutex>
#include <string>

#include "lib/files.hpp"
#include "platform/paths.hpp"

namespace you {

namespace {

using ordered_json = nlohmann::ordered_json;

// Every read-change-write of the file in this process goes through here, so
// two values kept at once (the sidebar folded while a banner is hidden) never
// drop each other.
std::mutex& page_storage_mutex() {
  static std::mutex mutex;
  return mutex;
}

const std::string kPageStorageFile = "page-storage.json";

// Goes through the whole change before any merging, so one bad entry refuses its valid neighbours
// too.
lib::Status check_changes(const ordered_json& changes) {
  for (const auto& [key, value] : changes.items()) {
    if (key.empty()) return lib::fail("A value kept on this computer needs a name.");
    if (!value.is_string() && !value.is_null())
      return lib::fail("The value of " + key + " must be a text or null.");
  }
  return {};
}

}  // namespace

std::optional<ordered_json> read_page_storage(const DataFolder& data_folder) {
  if (!data_folder) return std::nullopt;
  auto text = lib::read_text_file(*data_folder / kPageStorageFile);
  if (!text) return std::nullopt;
  auto parsed = ordered_json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  ordered_json kept = ordered_json::object();
  for (const auto& [key, value] : parsed.items())
    if (value.is_string()) kept[key] = value;
  return kept;
}

lib::Status change_page_storage(const DataFolder& data_folder, const ordered_json& changes) {
  if (auto checked = check_changes(changes); !checked) return checked;
  if (!data_folder) return lib::fail(platform::kNoDataFolderText);

  // Must be held from before the read until after the write, or two callers could start from the
  // same old values.
  std::lock_guard lock(page_storage_mutex());
  ordered_json kept = read_page_storage(data_folder).value_or(ordered_json::object());
  for (const auto& [key, value] : changes.items()) {
    if (value.is_null()) kept.erase(key);
    else kept[key] = value;
  }
  // Invalid UTF-8 is replaced, because dump would otherwise throw on it.
  return write_data_file(data_folder, kPageStorageFile,
                         kept.dump(2, ' ', /*ensure_ascii=*/false, nlohmann::json::error_handler_t::replace));
}

}  // namespace you
