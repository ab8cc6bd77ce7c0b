// A long direct command in the real desktop window: converting a workbook of
// about 15 MB runs off the GTK main thread, so the window goes on answering
// other calls (and drawing) while it works.
#include <gtest/gtest.h>

#include "testing/temp_home.hpp"
#include "testing/window_script.hpp"

namespace {

TEST(WindowHeavyCallTest, AWorkbookConversionLeavesTheWindowAnswering) {
  auto folder = testing_support::make_temp_dir("heavy-call");
  auto run = testing_support::run_window_script(folder, testing_support::window_testdata("heavy_call.js"));
  ASSERT_TRUE(run.ran) << "the window or its script failed:\n" << run.log;
  const auto& seen = run.answer;
  ASSERT_TRUE(seen.is_object()) << run.log;
  EXPECT_GE(seen["megabytes"].get<int>(), 14);
  EXPECT_EQ(seen["lines"], 150000) << seen.dump();
  // Answered on the main thread, the conversion would hold back every other
  // call until it was done.
  EXPECT_GE(seen["quickMeanwhile"].get<int>(), 5) << seen.dump();
}

}  // namespace
