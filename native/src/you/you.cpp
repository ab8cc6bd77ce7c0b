/*
 * Turns the settings object into file text and back, keeping no copy in memory between calls, so
 * each read goes to the disk. Reads are lenient: a failure at any step ends in an empty object,
 * while writes hand their failure to the caller. A change takes the lock, reads, edits and writes
 * in that order. Plain reads and whole-object writes take no lock.
 */
#include "you/you.hpp"

#include <mutex>
#include <system_error>

#include "lib/files.hpp"
#include "platform/paths.hpp"

namespace you {

namespace {

namespace fs = std::filesystem;
using ordered_json = nlohmann::ordered_json;

// Every read-merge-write of "you.json" in this process goes through here.
std::mutex& you_file_mutex() {
  // A function-local static is built on first use, and thread-safely, so no caller can meet the
  // mutex before it exists.
  static std::mutex mutex;
  return mutex;
}

}  // namespace

lib::Result<fs::path> you_settings_path(const DataFolder& data_folder) {
  if (!data_folder) return lib::fail(platform::kNoDataFolderText);
  return *data_folder / "you.json";
}

ordered_json read_you_settings(const DataFolder& data_folder) {
  auto path = you_settings_path(data_folder);
  if (!path) return ordered_json::object();
  auto text = lib::read_text_file(*path);
  if (!text) return ordered_json::object();
  // With exceptions off, bad text comes back as a discarded value, which has to be tested for
  // before use.
  auto parsed = ordered_json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded() || !parsed.is_object()) return ordered_json::object();
  return parsed;
}

std::string you_settings_text(const ordered_json& settings) {
  // The unordered json keeps object keys in a std::map, whose std::string
  // comparison orders them byte by byte: exactly the file's key order.
  const nlohmann::json sorted = settings;
  // The default error handler would throw on invalid UTF-8.
  return sorted.dump(2, ' ', /*ensure_ascii=*/false, nlohmann::json::error_handler_t::replace);
}

lib::Status write_data_file(const DataFolder& data_folder, const std::string& name, std::string_view contents) {
  if (!data_folder) return lib::fail(platform::kNoDataFolderText);
  std::error_code error;
  // A folder that already exists is no error here.
  fs::create_directories(*data_folder, error);
  if (error) return lib::fail("Couldn't create " + data_folder->string() + ": " + error.message());
  return lib::write_file_atomically(*data_folder / name, contents);
}

lib::Status write_you_settings(const DataFolder& data_folder, const ordered_json& settings) {
  return write_data_file(data_folder, "you.json", you_settings_text(settings));
}

lib::Status change_you_settings(const DataFolder& data_folder, const std::function<void(ordered_json&)>& change) {
  // The mutex isn't recursive, so `change` must not call this function again. If `change` throws,
  // nothing is written and the lock is released.
  std::lock_guard lock(you_file_mutex());
  // A corrupt file counts as empty here, so the write below replaces it.
  ordered_json settings = read_you_settings(data_folder);
  change(settings);
  return write_you_settings(data_folder, settings);
}

std::optional<std::string> you_name(const DataFolder& data_folder) {
  const auto settings = read_you_settings(data_folder);
  const auto name = settings.find("name");
  if (name == settings.end() || !name->is_string()) return std::nullopt;
  return name->get<std::string>();
}

}  // namespace you
