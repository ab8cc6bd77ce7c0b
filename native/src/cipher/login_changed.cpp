/*
 * Keeps a JSON array of key ids in the data folder, naming those whose login holder still wants
 * the account's earlier password. Nothing is cached: each query and change reads the file again
 * under one mutex, and a change writes the whole list back.
 */
#include "cipher/login_changed.hpp"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/files.hpp"
#include "platform/paths.hpp"

namespace cipher {

namespace {

// Two commands changing the list at once must not lose one another's change.
std::mutex file_mutex;

std::optional<std::filesystem::path> list_path(const DataFolder& data_folder) {
  if (!data_folder) return std::nullopt;
  return *data_folder / "login-changed.json";
}

// A file that can't be read or isn't an array counts as an empty list, and elements that aren't
// text are skipped one by one.
std::vector<std::string> read_list(const std::filesystem::path& path) {
  std::vector<std::string> ids;
  auto text = lib::read_text_file(path);
  if (!text) return ids;
  const auto document = nlohmann::json::parse(*text, nullptr, false);
  if (!document.is_array()) return ids;
  for (const auto& id : document)
    if (id.is_string()) ids.push_back(id.get<std::string>());
  return ids;
}

}  // namespace

bool login_changed(const DataFolder& data_folder, const std::string& key_id) {
  const auto path = list_path(data_folder);
  // Without a data folder a query answers false, while a change reports failure.
  if (!path) return false;
  std::lock_guard guard(file_mutex);
  const auto ids = read_list(*path);
  return std::find(ids.begin(), ids.end(), key_id) != ids.end();
}

lib::Status set_login_changed(const DataFolder& data_folder, const std::string& key_id, bool changed) {
  const auto path = list_path(data_folder);
  if (!path) return lib::fail(platform::kNoDataFolderText);
  // The lock spans reading, changing and writing, so a second change starts from the finished
  // list.
  std::lock_guard guard(file_mutex);
  auto ids = read_list(*path);
  const bool listed = std::find(ids.begin(), ids.end(), key_id) != ids.end();
  // Already being in the wanted state is success without a write, which also keeps an id from
  // being added twice.
  if (listed == changed) return {};
  if (changed) ids.push_back(key_id);
  else ids.erase(std::remove(ids.begin(), ids.end(), key_id), ids.end());
  std::error_code error;
  std::filesystem::create_directories(path->parent_path(), error);
  return lib::write_file_atomically(*path, nlohmann::json(ids).dump());
}

}  // namespace cipher
