// The ledger in the real desktop window (WebKitGTK under a virtual display): a
// journal entry posted with its balancing suggestion, then the account's
// register with its running balance and an edit in place, driven by a script
// in the page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "testing/temp_home.hpp"

namespace {

TEST(WindowLedgerTest, JournalEntryAndRegisterWorkInTheDesktopWindow) {
  auto folder = testing_support::make_temp_dir("ledger");
  auto result = folder / "result.json";
  const std::string script = WENDROSIL_SOURCE_DIR "/native/src/shell/testdata/ledger_walk.js";
  std::string command = "xvfb-run -a dbus-run-session -- '" WENDROSIL_EXE "' --eval-after-boot \"$(cat '" + script +
                        "')\" >'" + result.string() + "' 2>'" + (folder / "log.txt").string() + "'";
  if (std::system(command.c_str()) != 0) {
    std::ifstream log(folder / "log.txt");
    FAIL() << "the window or its script failed:\n" << std::string(std::istreambuf_iterator<char>(log), {});
  }

  std::ifstream in(result);
  std::string line, answer;
  while (std::getline(in, line))
    if (line.starts_with("{")) answer = line;
  auto seen = nlohmann::json::parse(answer, nullptr, false);
  ASSERT_FALSE(seen.is_discarded()) << answer;

  EXPECT_EQ(seen["journal"], "Journal");
  EXPECT_EQ(seen["suggested"], "42.50");
  ASSERT_TRUE(seen["posted"].is_string()) << answer;
  EXPECT_TRUE(seen["posted"].get<std::string>().starts_with("Posted transaction #")) << answer;
  EXPECT_EQ(seen["register"], "Office Supplies");
  EXPECT_EQ(seen["rows"], 1);
  EXPECT_EQ(seen["balance"], "42.50");
  EXPECT_EQ(seen["saved"], "Saved.");
  EXPECT_EQ(seen["memo"], "Printer paper");
}

}  // namespace
