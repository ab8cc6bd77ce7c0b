/*
 * Shows the open and save panels for the page and records what the user chose in picked_paths,
 * which later commands consult before touching a file. Both commands wait for the panel on the
 * blocking pool, then check the answer, and record it only once it has passed. Open choices and
 * save targets are recorded separately.
 */
#include "picked/panels.hpp"

#include <filesystem>

#include "app_state/app_state.hpp"
#include "app_state/blocking.hpp"
#include "lib/file_names.hpp"
#include "lib/text.hpp"

namespace picked {

using json = nlohmann::ordered_json;

namespace {

constexpr const char* no_panels_text = "File panels can't be shown here.";
constexpr const char* default_filter_name = "Files";

constexpr const char* panel_stopped_text = "The file panel stopped unexpectedly.";

// The text after the name's last dot, unless that dot starts the name.
std::optional<std::string> extension_of(const std::string& name) {
  // "a.tar.gz" gives "gz", ".pdf" gives nothing, and "name." gives an empty extension.
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

bool has_allowed_extension(const std::string& name, const std::vector<std::string>& extensions) {
  auto extension = extension_of(name);
  if (!extension || !lib::is_valid_utf8(*extension)) return false;
  for (const auto& allowed : extensions)
    if (lib::equals_ignoring_ascii_case(*extension, allowed)) return true;
  return false;
}

}  // namespace

// Adds the first allowed extension instead of replacing the one typed: with "pdf" allowed,
// "scan.txt" becomes "scan.txt.pdf" and "/tmp/.." becomes "/tmp/file.pdf". An allowed extension in
// any letter case leaves the path as it was.
std::string with_allowed_extension(const std::string& chosen, const std::vector<std::string>& extensions) {
  namespace fs = std::filesystem;
  if (extensions.empty()) return chosen;
  fs::path path(chosen);
  std::string name = path.filename().string();
  if (name == "." || name == "..") name.clear();
  if (has_allowed_extension(name, extensions)) return chosen;
  if (name.empty() || !lib::is_valid_utf8(name)) name = "file";
  return (path.parent_path() / (name + "." + extensions.front())).string();
}

lib::Result<json> pick_open_paths(app_state::AppState& app, const lib::Args& args) {
  app_state::FilePanels* panels = app.file_panels;
  if (!panels) return lib::fail(no_panels_text);
  app_state::OpenPanelRequest request;
  request.multiple = args.boolean("multiple");
  request.extensions = args.texts("extensions");  // absent or null: none
  // One filter at most, and only when it names extensions.
  if (!request.extensions.empty())
    request.filter_name = args.optional_text("filterName").value_or(default_filter_name);

  auto chosen = app_state::on_blocking_pool<std::vector<std::string>>(
      app, [panels, request] { return panels->open(request); }, panel_stopped_text);
  if (!chosen) return chosen.failure();
  std::vector<std::string> paths;
  for (auto& path : *chosen)
    if (!path.empty()) paths.push_back(std::move(path));
  // Done after empty paths are dropped, so the one kept is the first usable choice.
  if (!request.multiple && paths.size() > 1) paths.resize(1);
  // One unusable name refuses the whole selection before any path is recorded.
  for (const auto& path : paths)
    if (!lib::is_valid_utf8(path)) return lib::fail(app_state::unusable_name_text);

  app.picked_paths.add_all(paths);
  return json(paths);
}

lib::Result<json> pick_save_path(app_state::AppState& app, const lib::Args& args) {
  app_state::FilePanels* panels = app.file_panels;
  if (!panels) return lib::fail(no_panels_text);
  app_state::SavePanelRequest request{args.text("fileName"), args.text("filterName"), args.texts("extensions")};

  auto chosen = app_state::on_blocking_pool<std::optional<std::string>>(
      app, [panels, request] { return panels->save(request); }, panel_stopped_text);
  if (!chosen) return chosen.failure();
  // Closing the panel without a choice is answered with null, not a failure.
  if (!*chosen || (*chosen)->empty()) return json(nullptr);

  if (!lib::is_valid_utf8(**chosen)) return lib::fail(app_state::unusable_name_text);
  std::string path = with_allowed_extension(**chosen, request.extensions);
  // Recorded after the extension is settled, so the path returned to the page is exactly the one
  // it may save to.
  app.picked_paths.add_save_target(path);
  return json(path);
}

}  // namespace picked
