// Reports in the real desktop window (WebKitGTK under a virtual display),
// driven by a script in the page: the profit and loss of an expense posted
// through the journal, with its basis switch; and the balance sheet of the
// company opened at launch by its full path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app_state/app_state.hpp"
#include "inuse/inuse.hpp"
#include "lib/config.hpp"
#include "testing/temp_home.hpp"
#include "testing/test_app.hpp"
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

// A company made in the documents folder, with an entry posted to it, is the
// last one opened; the window, started from some other folder, opens it by
// its full path and shows its balance sheet.
TEST(WindowReportsTest, TheLastOpenedCompanyOpensByItsFullPathAndShowsItsBalanceSheet) {
  namespace fs = std::filesystem;
  using json = nlohmann::ordered_json;
  const fs::path documents = fs::path(std::getenv("HOME")) / "Documents";
  fs::create_directories(documents);
  const fs::path company = documents / "Walk Test Co" / "Walk Test Co.wendrosil";
  auto folder = testing_support::make_temp_dir("balance");

  // The first start: the user goes past the welcome (when this home has not
  // seen it yet), choosing to work without an account; the window keeps that
  // choice for later starts.
  const fs::path welcome = folder / "welcome.js";
  std::ofstream(welcome) << "return JSON.stringify({ welcomed: await passWelcome() });";
  auto first = testing_support::run_window_script(folder, welcome);
  ASSERT_TRUE(first.ran) << "the first start failed:\n" << first.log;

  {
    // The program's own commands, in the folders the window will use.
    app_state::AppState app(lib::build_config());
    auto made = testing_support::call_command(app, "new_company_file",
                                              {{"path", (documents / "Walk Test Co.wendrosil").string()}, {"name", "Walk Test Co"}});
    ASSERT_TRUE(made && made->ok) << (made ? made->value.dump() : "no answer");
    json splits = json::array({{{"accountId", 4}, {"amount", 125000}}, {{"accountId", 8}, {"amount", -125000}}});
    auto posted = testing_support::call_command(
        app, "save_transaction", {{"id", nullptr}, {"txn", {{"kind", "journal"}, {"date", "2025-03-14"}, {"splits", splits}}}});
    ASSERT_TRUE(posted && posted->ok) << (posted ? posted->value.dump() : "no answer");
    inuse::release_at_exit(app);
  }

  const fs::path started_from = fs::current_path();
  fs::current_path(folder);
  auto run = testing_support::run_window_script(folder, testing_support::window_testdata("balance_sheet_walk.js"));
  fs::current_path(started_from);
  ASSERT_TRUE(run.ran) << "the window or its script failed:\n" << run.log;
  const auto& seen = run.answer;
  ASSERT_FALSE(seen.is_discarded()) << run.log;
  EXPECT_EQ(seen["company"], "Walk Test Co");
  EXPECT_EQ(seen["path"], company.string());
  EXPECT_EQ(seen["title"], "Balance Sheet");
  EXPECT_EQ(seen["equipment"], "1,250.00");
  EXPECT_EQ(seen["equity"], "1,250.00");
}

}  // namespace
