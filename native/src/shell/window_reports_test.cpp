// The profit and loss in the real desktop window (WebKitGTK under a virtual
// display): an expense posted through the journal shows in the report, and
// the basis switch changes its meta line; driven by a script in the page.
#include <gtest/gtest.h>

#include <string>

#include "testing/temp_home.hpp"
#include "testing/window_script.hpp"

namespace {

TEST(WindowReportsTest, ProfitAndLossOpensInTheDesktopWindow) {
  auto folder = testing_support::make_temp_dir("reports");
  auto run = testing_support::run_window_script(folder, testing_support::window_testdata("reports_walk.js"));
  ASSERT_TRUE(run.ran) << "the window or its script failed:\n" << run.log;
  const auto& seen = run.answer;
  ASSERT_FALSE(seen.is_discarded()) << run.log;

  EXPECT_EQ(seen["title"], "Profit & Loss");
  EXPECT_EQ(seen["supplies"], "42.50");
  EXPECT_EQ(seen["net"], "($42.50)");
  ASSERT_TRUE(seen["meta"].is_string()) << seen.dump();
  EXPECT_TRUE(seen["meta"].get<std::string>().ends_with(" · Accrual basis")) << seen.dump();
  ASSERT_TRUE(seen["cashMeta"].is_string()) << seen.dump();
  EXPECT_TRUE(seen["cashMeta"].get<std::string>().ends_with(" · Cash basis")) << seen.dump();
}

}  // namespace
