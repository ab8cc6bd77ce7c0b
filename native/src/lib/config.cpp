/*
 * Builds the application's settings from constants compiled into the program and parses three-part
 * version numbers. build_config returns a fresh AppConfig by value, so callers share no state
 * through it. Identifiers, update endpoints and the update key have defaults that a build may
 * override, while the version macro has none and must come from the build. The plugin allow list
 * is flattened into full command names, the form is_granted looks up.
 */
#include "lib/config.hpp"

#include <charconv>
#include <stdexcept>

// Build settings, overridable from CMake. The updater's endpoints and public key
// belong to whoever publishes releases, so no real key is built in.
#ifndef WENDROSIL_IDENTIFIER
#define WENDROSIL_IDENTIFIER "app.wendrosil.desktop"
#endif
#ifndef WENDROSIL_RELEASE_IDENTIFIER
#define WENDROSIL_RELEASE_IDENTIFIER ""
#endif
#ifndef WENDROSIL_EARLIER_IDENTIFIER
#define WENDROSIL_EARLIER_IDENTIFIER "app.wendrosil"
#endif
#ifndef WENDROSIL_UPDATE_ENDPOINT_1
#define WENDROSIL_UPDATE_ENDPOINT_1 ""
#endif
#ifndef WENDROSIL_UPDATE_ENDPOINT_2
#define WENDROSIL_UPDATE_ENDPOINT_2 ""
#endif
#ifndef WENDROSIL_UPDATE_PUBKEY
#define WENDROSIL_UPDATE_PUBKEY ""
#endif

namespace lib {

namespace {

// The plugin commands the page may call; every other plugin command is refused
// with "Command {} not allowed by ACL". The application's own commands are not
// subject to this list.
std::set<std::string, std::less<>> granted_commands() {
  // Commands stand here without their prefix: "load" under "sql" is granted as "plugin:sql|load".
  // The configuration test pins the count per plugin and the total, so a change here must be made
  // there too.
  const std::vector<std::pair<std::string, std::vector<std::string>>> groups = {
      {"app", {"version", "name", "shell_version", "identifier", "bundle_type", "register_listener",
               "remove_listener", "supports_multiple_windows"}},
      {"event", {"listen", "unlisten", "emit", "emit_to"}},
      {"image", {"new", "from_bytes", "from_path", "rgba", "size"}},
      {"menu", {"new", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup",
                "create_default", "set_as_app_menu", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
                "set_as_help_menu_for_nsapp", "text", "set_text", "is_enabled", "set_enabled",
                "set_accelerator", "is_checked", "set_checked", "set_icon"}},
      {"path", {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename",
                "is_absolute", "resolve_external_bin"}},
      {"resources", {"close"}},
      {"tray", {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title",
                "set_visible", "set_temp_dir_path", "set_icon_as_template", "set_icon_templated",
                "set_icon_with_as_template", "set_native_icon", "set_show_menu_on_left_click",
                "set_show_menu_on_right_click", "show_menu"}},
      {"webview", {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}},
      {"window", {"get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size",
                  "outer_size", "is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated",
                  "is_resizable", "is_maximizable", "is_minimizable", "is_closable", "is_visible", "is_enabled",
                  "title", "current_monitor", "primary_monitor", "monitor_from_point", "available_monitors",
                  "cursor_position", "theme", "is_always_on_top", "activity_name", "scene_identifier",
                  "internal_toggle_maximize"}},
      {"dialog", {"open", "save"}},
      {"sql", {"load", "select", "execute", "close"}},
  };
  std::set<std::string, std::less<>> granted;
  for (const auto& [plugin, commands] : groups)
    for (const auto& command : commands) granted.insert("plugin:" + plugin + "|" + command);
  return granted;
}

// Returns a negative value for text that is not a number. std::from_chars accepts a leading minus,
// so "-1" yields -1 and the caller's check for values below zero rejects it like a failure.
int parse_component(std::string_view text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Parsing stops at the first character that is no digit: "3-beta" gives 3 with end on the minus,
  // so end must also have reached the end of the text. A number too large for int sets error.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return -1;
  return value;
}

}  // namespace

bool parse_semver(std::string_view text, SemanticVersion& out) {
  size_t first = text.find('.');
  if (first == std::string_view::npos) return false;
  size_t second = text.find('.', first + 1);
  if (second == std::string_view::npos) return false;
  int major = parse_component(text.substr(0, first));
  int minor = parse_component(text.substr(first + 1, second - first - 1));
  int patch = parse_component(text.substr(second + 1));
  if (major < 0 || minor < 0 || patch < 0) return false;
  out = {major, minor, patch};
  return true;
}

AppConfig build_config() {
  AppConfig config;
  config.product_name = "Wendrosil";
  config.version = WENDROSIL_VERSION;
  // Parsed from the text just stored, so version and semver agree; a malformed version throws
  // rather than leaving 0.0.0 in semver.
  if (!parse_semver(config.version, config.semver)) throw std::runtime_error("invalid version " + config.version);
  config.identifier = WENDROSIL_IDENTIFIER;
  config.release_identifier = WENDROSIL_RELEASE_IDENTIFIER;
  config.earlier_identifier = WENDROSIL_EARLIER_IDENTIFIER;
  config.description = "Double-entry bookkeeping made simple";
  config.library_name = "wendrosil";
  config.dev_server = "http://127.0.0.1:1420";
  // Filled by position: label, page, title, width, height, minimum width, minimum height.
  config.window = {"main", "index.html", "Wendrosil", 1400, 900, 760, 600};
  config.content_security_policy = "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:";
  config.granted_plugin_commands = granted_commands();
  // An empty setting adds no entry, so the list holds zero to two endpoints, in the order they are
  // tried.
  for (const char* endpoint : {WENDROSIL_UPDATE_ENDPOINT_1, WENDROSIL_UPDATE_ENDPOINT_2})
    if (*endpoint) config.updater.endpoints.emplace_back(endpoint);
  config.updater.pubkey = WENDROSIL_UPDATE_PUBKEY;
  return config;
}

}  // namespace lib
