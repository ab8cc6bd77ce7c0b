/*
 * Checks the built-in configuration and the version parser against values written out by hand.
 * Most tests build their own configuration and inspect it, so they can run in any order. Fixed
 * constants are compared exactly, while settings that a build may override are checked for their
 * shape alone.
 */
#include "lib/config.hpp"

#include <gtest/gtest.h>

#include <map>

namespace {

TEST(ConfigTest, IdentityWindowAndPolicy) {
  auto config = lib::build_config();
  EXPECT_EQ(config.product_name, "Wendrosil");
  // The version is pinned as text and as numbers, so raising it in the build means changing these
  // four expectations as well.
  EXPECT_EQ(config.version, "0.1.45");
  EXPECT_EQ(config.semver.major, 0);
  EXPECT_EQ(config.semver.minor, 1);
  EXPECT_EQ(config.semver.patch, 45);
  EXPECT_EQ(config.description, "Double-entry bookkeeping made simple");
  EXPECT_EQ(config.library_name, "wendrosil");
  // The identifier can be overridden by the build, so no exact value is expected, just some text
  // with a dot in it.
  EXPECT_FALSE(config.identifier.empty());
  EXPECT_NE(config.identifier.find('.'), std::string::npos) << "a reverse-domain name";

  EXPECT_EQ(config.window.label, "main");
  EXPECT_EQ(config.window.page, "index.html");
  EXPECT_EQ(config.window.title, "Wendrosil");
  EXPECT_EQ(config.window.width, 1400);
  EXPECT_EQ(config.window.height, 900);
  EXPECT_EQ(config.window.min_width, 760);
  EXPECT_EQ(config.window.min_height, 600);

  EXPECT_EQ(config.content_security_policy,
            "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:");
  EXPECT_EQ(config.dev_server, "http://127.0.0.1:1420");
}

TEST(ConfigTest, Grants103PluginCommandsByPlugin) {
  auto config = lib::build_config();
  EXPECT_EQ(config.granted_plugin_commands.size(), 103u);
  std::map<std::string, int> per_plugin;
  for (const auto& name : config.granted_plugin_commands) {
    // These two checks abort the test on a malformed name, because the cut below relies on both
    // the prefix and the bar.
    ASSERT_TRUE(name.starts_with("plugin:")) << name;
    auto bar = name.find('|');
    ASSERT_NE(bar, std::string::npos) << name;
    // The prefix "plugin:" is 7 characters long. In "plugin:sql|select" the bar is at 10, so 3
    // characters from position 7 give "sql".
    ++per_plugin[name.substr(7, bar - 7)];
  }
  // The counts add up to the 103 above; comparing whole maps also catches a plugin that is new or
  // gone.
  EXPECT_EQ(per_plugin, (std::map<std::string, int>{{"app", 8},
                                                     {"event", 4},
                                                     {"image", 5},
                                                     {"menu", 22},
                                                     {"path", 9},
                                                     {"resources", 1},
                                                     {"tray", 16},
                                                     {"webview", 4},
                                                     {"window", 28},
                                                     {"dialog", 2},
                                                     {"sql", 4}}));
}

TEST(ConfigTest, GrantsReadingButNotChangingTheWindow) {
  auto config = lib::build_config();
  for (const char* granted : {"plugin:sql|load", "plugin:sql|select", "plugin:sql|execute", "plugin:sql|close",
                              "plugin:dialog|open", "plugin:dialog|save", "plugin:app|version",
                              "plugin:window|inner_size", "plugin:event|listen"})
    EXPECT_TRUE(config.is_granted(granted)) << granted;
  // Lookup is by exact name, so another letter case or a trailing blank is refused. "file_size" is
  // an application command and has no place in the plugin list.
  for (const char* refused : {"plugin:window|set_size", "plugin:window|set_title", "plugin:window|close",
                              "plugin:window|start_dragging", "plugin:window|set_position",
                              "plugin:webview|set_webview_size", "plugin:updater|check",
                              "plugin:window-state|save_window_state", "plugin:dialog|message",
                              "plugin:sql|Select", "plugin:sql|select ", "file_size"})
    EXPECT_FALSE(config.is_granted(refused)) << refused;
}

TEST(ConfigTest, UpdaterEndpointsAreHttpsManifests) {
  auto config = lib::build_config();
  // Endpoints and key are build settings of whoever publishes releases; when set,
  // both endpoints are HTTPS addresses of the release manifest.
  EXPECT_LE(config.updater.endpoints.size(), 2u);
  // With no endpoint configured the loop has nothing to check and the test passes.
  for (const auto& endpoint : config.updater.endpoints) {
    EXPECT_TRUE(endpoint.starts_with("https://")) << endpoint;
    EXPECT_TRUE(endpoint.ends_with("latest.json")) << endpoint;
  }
}

TEST(ConfigTest, ParsesSemanticVersions) {
  struct Case {
    const char* text;
    bool ok;
    lib::SemanticVersion version;
  };
  // Each refusal has its own cause: "1.2" lacks a second dot, "1..3" has an empty middle part,
  // "1.2.3-beta" has text after the last number, and "-1.2.3" has a negative part.
  const Case cases[] = {
      {"0.1.45", true, {0, 1, 45}}, {"10.20.30", true, {10, 20, 30}}, {"1.2", false, {}},
      {"1.2.3.4", false, {}},       {"1..3", false, {}},               {"a.b.c", false, {}},
      {"1.2.3-beta", false, {}},    {"-1.2.3", false, {}},             {"", false, {}},
  };
  for (const auto& c : cases) {
    // No accepted case contains a 7, so a parser that returned true without writing its result
    // would be noticed.
    lib::SemanticVersion parsed{7, 7, 7};
    EXPECT_EQ(lib::parse_semver(c.text, parsed), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(parsed.major, c.version.major) << c.text;
      EXPECT_EQ(parsed.minor, c.version.minor) << c.text;
      EXPECT_EQ(parsed.patch, c.version.patch) << c.text;
    }
  }
}

}  // namespace
