/*
 * Keeps each window's geometry as one entry in a JSON object keyed by label. Loading and saving
 * share one tolerant read that turns a missing or unparsable file into an empty object, so a load
 * finds no entry there and a save starts the file afresh. A save reads the whole file, swaps in
 * one entry and writes everything back.
 */
#include "shell/window_state.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "lib/files.hpp"

namespace shell {

using json = nlohmann::ordered_json;

namespace {

json read_all(const std::filesystem::path& file) {
  auto text = lib::read_text_file(file);
  if (!text) return json::object();
  // With exceptions turned off, bad text parses to a discarded value. That isn't an object, so it
  // ends as {} just like an array does.
  auto parsed = json::parse(*text, nullptr, false);
  return parsed.is_object() ? parsed : json::object();
}

// A flag of the entry; a damaged value falls back to the default rather than
// stopping the window from opening.
bool flag(const json& entry, const char* key, bool fallback) {
  auto found = entry.find(key);
  return found != entry.end() && found->is_boolean() ? found->get<bool>() : fallback;
}

}  // namespace

std::optional<WindowState> load_window_state(const std::filesystem::path& file, const std::string& label,
                                             int min_width, int min_height) {
  json all = read_all(file);
  auto entry = all.find(label);
  if (entry == all.end() || !entry->is_object()) return std::nullopt;
  const json& e = *entry;
  // An absent key reads as null here, so a missing size, "1000" and 1000.5 all fail the same test.
  // The const e["width"] below needs the key to exist, which this check ensures.
  if (!e.value("width", json()).is_number_integer() || !e.value("height", json()).is_number_integer())
    return std::nullopt;
  WindowState state;
  state.width = std::max(min_width, e["width"].get<int>());
  state.height = std::max(min_height, e["height"].get<int>());
  if (e.contains("x") && e["x"].is_number_integer()) state.x = e["x"].get<int>();
  if (e.contains("y") && e["y"].is_number_integer()) state.y = e["y"].get<int>();
  state.maximized = flag(e, "maximized", false);
  state.visible = flag(e, "visible", true);
  state.decorated = flag(e, "decorated", true);
  state.fullscreen = flag(e, "fullscreen", false);
  return state;
}

lib::Status save_window_state(const std::filesystem::path& file, const std::string& label,
                              const WindowState& state) {
  json all = read_all(file);
  json entry = {{"width", state.width},         {"height", state.height},
                {"maximized", state.maximized}, {"visible", state.visible},
                {"decorated", state.decorated}, {"fullscreen", state.fullscreen}};
  // An unset position leaves its key out, and the load then gives nullopt for it.
  if (state.x) entry["x"] = *state.x;
  if (state.y) entry["y"] = *state.y;
  all[label] = entry;
  std::error_code ignored;
  std::filesystem::create_directories(file.parent_path(), ignored);
  return lib::write_file_atomically(file, all.dump(2));
}

}  // namespace shell
