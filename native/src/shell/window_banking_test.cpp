// Banking in the real desktop window (WebKitGTK under a virtual display): an
// account added from the Banking page, a bank's CSV imported through the
// import dialog, and a line recorded with a category, driven by a script in
// the page.
#include <gtest/gtest.h>

#include "testing/temp_home.hpp"
#include "testing/window_script.hpp"

namespace {

TEST(WindowBankingTest, ImportingAFileAndRecordingALineWorkInTheDesktopWindow) {
  auto folder = testing_support::make_temp_dir("banking");
  auto run = testing_support::run_window_script(folder, testing_support::window_testdata("banking_walk.js"));
  ASSERT_TRUE(run.ran) << "the window or its script failed:\n" << run.log;
  const auto& seen = run.answer;
  ASSERT_FALSE(seen.is_discarded()) << run.log;

  EXPECT_EQ(seen["empty"], "Add your bank and credit card accounts with Add account to start importing transactions.");
  EXPECT_EQ(seen["account"], "Checking");
  EXPECT_EQ(seen["preview"], "Preview: 2 transactions");
  EXPECT_EQ(seen["imported"], "Imported 2 new lines.");
  EXPECT_EQ(seen["added"], "Added COFFEE SHOP.");
  EXPECT_EQ(seen["waiting"], "For review (1)");
}

}  // namespace
