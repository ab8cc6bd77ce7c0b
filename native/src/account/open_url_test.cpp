/*
 * Checks which addresses the command refuses and how an accepted one reaches the desktop. Refusals
 * go through the whole command, while accepted prefixes are tested on is_openable_url alone, so
 * that nothing is really opened; the second test swaps in its own xdg-open.
 */
#include "account/open_url.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "testing/temp_home.hpp"
#include "testing/test_app.hpp"

namespace {

namespace fs = std::filesystem;

lib::Result<nlohmann::ordered_json> call_open_url(const std::string& url) {
  testing_support::TestApp app;
  nlohmann::ordered_json args = {{"url", url}};
  return account::open_url(*app, lib::Args(args));
}

TEST(OpenUrl, RefusesEverythingButHttpsPagesAndAuthenticatorLinks) {
  for (const char* url : {"HTTPS://example.com", " https://example.com", "http://example.com",
                          "mailto:help@example.com", "/etc/passwd", "file:///etc/passwd", "otpauth://hotp/x", ""}) {
    auto answer = call_open_url(url);
    ASSERT_FALSE(answer.ok()) << url;
    EXPECT_EQ(answer.error(), "Only https pages can be opened.") << url;
  }
  EXPECT_TRUE(account::is_openable_url("https://wendrosil.com/terms"));
  EXPECT_TRUE(account::is_openable_url("otpauth://totp/Wendrosil:ann?secret=ABC"));
}

// No browser can open here, so a stand-in opener on PATH records what it was given.
TEST(OpenUrl, HandsTheAddressToTheDesktopOpenerAsOneArgument_WithStandInOpener) {
  const fs::path bin = testing_support::make_temp_dir("opener");
  const fs::path record = bin / "opened.txt";
  {
    std::ofstream script(bin / "xdg-open");
    // The script records its argument count and first argument, then renames the finished file
    // into place, so the waiting loop never sees a half-written record.
    script << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << record.string() << ".tmp' && mv '"
           << record.string() << ".tmp' '" << record.string() << "'\n";
  }
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  const std::string saved_path = std::getenv("PATH");
  setenv("PATH", (bin.string() + ":" + saved_path).c_str(), 1);

  // A shell would split this at the "&" and the ";" and run the touch; a record of "1|" and the
  // unchanged text shows that none did.
  const std::string url = "https://wendrosil.com/terms?a=1&b=$(touch x); echo hi";
  auto answer = call_open_url(url);
  setenv("PATH", saved_path.c_str(), 1);
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_TRUE(answer.value().is_null());

  // The opener runs on its own after the answer, so wait up to 100 × 20 ms = 2 seconds.
  for (int i = 0; i < 100 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::ifstream in(record);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "1|" + url);
}

}  // namespace
