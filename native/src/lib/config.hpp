#pragma once
// The application configuration: fixed when the program is built, compiled in,
// and never read from disk at run time.
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lib {

struct SemanticVersion {
  int major = 0;
  int minor = 0;
  int patch = 0;
};

struct WindowConfig {
  std::string label;
  std::string page;
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
};

struct UpdaterConfig {
  std::vector<std::string> endpoints;  // release manifests, tried in order
  std::string pubkey;                  // base64 of a minisign public key file; empty: updates can't be verified
};

struct AppConfig {
  std::string product_name;
  std::string version;
  SemanticVersion semver;
  std::string identifier;
  std::string release_identifier;
  std::string earlier_identifier;
  std::string description;
  std::string library_name;
  std::string dev_server;
  WindowConfig window;
  std::string content_security_policy;
  std::set<std::string, std::less<>> granted_plugin_commands;  // "plugin:sql|select", ...
  UpdaterConfig updater;

  bool is_release_build() const { return identifier == release_identifier; }
  bool is_granted(std::string_view plugin_command) const {
    return granted_plugin_commands.count(plugin_command) > 0;
  }
};

// Builds the configuration. Fails (throws) only if one of its constants is malformed.
AppConfig build_config();

// Parses "major.minor.patch"; false when the text is not one.
bool parse_semver(std::string_view text, SemanticVersion& out);

}  // namespace lib
