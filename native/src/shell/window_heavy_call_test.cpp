// A long direct command in the real desktop window: converting a workbook of
// about 15 MB runs off the GTK main thread, so the window goes on answering
// other calls (and drawing) while it works.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "testing/temp_home.hpp"

namespace {

TEST(WindowHeavyCallTest, AWorkbookConversionLeavesTheWindowAnswering) {
  auto folder = testing_support::make_temp_dir("heavy");
  auto result = folder / "result.json";
  const std::string script = WENDROSIL_SOURCE_DIR "/native/src/shell/testdata/heavy_call.js";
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
  EXPECT_GE(seen["megabytes"].get<int>(), 14);
  EXPECT_EQ(seen["lines"], 150000) << answer;
  // Answered on the main thread, the conversion would hold back every other
  // call until it was done.
  EXPECT_GE(seen["quickMeanwhile"].get<int>(), 5) << answer;
}

}  // namespace
