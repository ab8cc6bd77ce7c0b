// The ledger in the real desktop window (WebKitGTK under a virtual display): a
// journal entry posted with its balancing suggestion, then the account's
// register with its running balance and an edit in place, driven by a script
// in the page.
#include <gtest/gtest.h>

#include <string>

#include "testing/temp_home.hpp"
#include "testing/window_script.hpp"

namespace {

TEST(WindowLedgerTest, JournalEntryAndRegisterWorkInTheDesktopWindow) {
  auto folder = testing_support::make_temp_dir("ledger");
  auto run = testing_support::run_window_script(folder, testing_support::window_testdata("ledger_walk.js"));
  ASSERT_TRUE(run.ran) << "the window or its script failed:\n" << run.log;
  const auto& seen = run.answer;
  ASSERT_FALSE(seen.is_discarded()) << run.log;

  EXPECT_EQ(seen["journal"], "Journal");
  EXPECT_EQ(seen["suggested"], "42.50");
  ASSERT_TRUE(seen["posted"].is_string()) << seen.dump();
  EXPECT_TRUE(seen["posted"].get<std::string>().starts_with("Posted transaction #")) << seen.dump();
  EXPECT_EQ(seen["register"], "Office Supplies");
  EXPECT_EQ(seen["rows"], 1);
  EXPECT_EQ(seen["balance"], "42.50");
  EXPECT_EQ(seen["saved"], "Saved.");
  EXPECT_EQ(seen["memo"], "Printer paper");
}

}  // namespace
