// The application's frame in the real desktop window (WebKitGTK under a
// virtual display): the first start, every sidebar entry, Ctrl+K and the
// company file page with a backup made there, driven by a script in the page.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "testing/temp_home.hpp"

namespace {

TEST(WindowFrameTest, SidebarGoToSearchAndCompanyPageWorkInTheDesktopWindow) {
  auto folder = testing_support::make_temp_dir("frame");
  auto result = folder / "result.json";
  const std::string script = WENDROSIL_SOURCE_DIR "/native/src/shell/testdata/frame_walk.js";
  // The script arrives as one argument, whatever quotes it holds.
  std::string command = "xvfb-run -a dbus-run-session -- '" WENDROSIL_EXE "' --eval-after-boot \"$(cat '" + script +
                        "')\" >'" + result.string() + "' 2>'" + (folder / "log.txt").string() + "'";
  if (std::system(command.c_str()) != 0) {
    std::ifstream log(folder / "log.txt");
    FAIL() << "the window or its script failed:\n" << std::string(std::istreambuf_iterator<char>(log), {});
  }

  // The script's answer is the line that holds a JSON object; the session's
  // own services may print before it.
  std::ifstream in(result);
  std::string line, answer;
  while (std::getline(in, line))
    if (line.starts_with("{")) answer = line;
  auto seen = nlohmann::json::parse(answer, nullptr, false);
  ASSERT_FALSE(seen.is_discarded()) << answer;

  EXPECT_TRUE(seen["welcome"].get<bool>());
  EXPECT_EQ(seen["home"], "Home");
  ASSERT_GE(seen["entries"].size(), 25u);
  for (const auto& entry : seen["entries"]) {
    EXPECT_EQ(entry["current"], entry["label"]);
    // Built pages show their own heading; the others the one-line placeholder.
    EXPECT_TRUE(entry["shows"].is_string()) << entry.dump();
  }
  EXPECT_EQ(seen["goTo"], "Search");
  EXPECT_EQ(seen["companyPage"], "Company file & backups");
  EXPECT_EQ(seen["backupsBefore"], 1);
  EXPECT_EQ(seen["backupsAfter"], 2);
}

}  // namespace
