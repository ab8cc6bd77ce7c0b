// The application's frame in the real desktop window (WebKitGTK under a
// virtual display): the first start, every sidebar entry, Ctrl+K and the
// company file page with a backup made there, driven by a script in the page.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "testing/temp_home.hpp"
#include "testing/window_script.hpp"

namespace {

TEST(WindowFrameTest, SidebarGoToSearchAndCompanyPageWorkInTheDesktopWindow) {
  auto folder = testing_support::make_temp_dir("frame");
  auto run = testing_support::run_window_script(folder, testing_support::window_testdata("frame_walk.js"));
  ASSERT_TRUE(run.ran) << "the window or its script failed:\n" << run.log;
  const auto& seen = run.answer;
  ASSERT_FALSE(seen.is_discarded()) << run.log;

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
