#include "picked/user_files.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <initializer_list>
#include <string_view>

#include "app_state/app_state.hpp"
#include "app_state/picked_paths.hpp"
#include "lib/files.hpp"
#include "lib/text.hpp"

namespace picked {

using json = nlohmann::ordered_json;

namespace {

// Whether the path's text ends with one of the suffixes, ignoring letter case.
// Only ASCII letters fold: no other character lower-cases to one of the
// letters in these suffixes, so this equals lower-casing the whole text.
bool ends_with_any(std::string_view path, std::initializer_list<std::string_view> suffixes) {
  for (auto suffix : suffixes)
    if (lib::ends_with_ignoring_ascii_case(path, suffix)) return true;
  return false;
}

// A link to an existing file is written through, so the link stays a link;
// anything else is written at the path itself.
std::filesystem::path write_target(const std::string& path) {
  std::error_code error;
  if (std::filesystem::exists(path, error)) return app_state::canonical_or_given(path);
  return path;
}

// The checks run in a fixed order: the extension, then the picked-path
// registry, then the write itself; a refusal leaves the disk untouched.
lib::Result<json> write_user_file(app_state::AppState& app, const lib::Args& args, std::initializer_list<std::string_view> suffixes,
                                  const char* extension_text, unsigned mode) {
  std::string path = args.text("path");
  if (!ends_with_any(path, suffixes)) return lib::fail(extension_text);
  if (!app.picked_paths.contains(path)) return lib::fail(app_state::not_picked_text);
  // Through a temporary file renamed over the target: a failed write leaves
  // the old file (or no file) rather than a part.
  if (auto written = lib::write_file_atomically(write_target(path), args.text("contents"), mode); !written)
    return written.failure();
  return json(nullptr);
}

}  // namespace

lib::Result<json> write_csv_file(app_state::AppState& app, const lib::Args& args) {
  return write_user_file(app, args, {".csv"}, "Exports must be saved as .csv files.", 0666);
}

lib::Result<json> write_payment_file(app_state::AppState& app, const lib::Args& args) {
  // Payment files carry bank account numbers and the recovery key unlocks the
  // books: only their owner may read them.
  return write_user_file(app, args, {".ach", ".txt"}, "ACH files must be saved as .ach or .txt files.", 0600);
}

namespace {

// The page may only ask about files the application produced (its own data,
// configuration and cache folders) or that the user picked; for any other path
// the answer is 0, so the page can't probe the file system.
bool may_examine(app_state::AppState& app, const std::filesystem::path& path) {
  if (app.picked_paths.contains(path)) return true;
  for (const auto& folder : {app.folders.config, app.folders.data, app.folders.cache})
    if (folder && lib::is_inside(path, *folder)) return true;
  return false;
}

}  // namespace

lib::Result<nlohmann::ordered_json> file_size(app_state::AppState& app, const lib::Args& args) {
  std::string path = args.text("path");
  if (!may_examine(app, path)) return nlohmann::ordered_json(0);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return nlohmann::ordered_json(0);  // follows symbolic links
  return nlohmann::ordered_json(static_cast<std::uint64_t>(info.st_size));
}

}  // namespace picked
