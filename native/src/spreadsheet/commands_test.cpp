/*
 * Sends JSON text through the bridge as the page would, so argument parsing, the size limit and
 * the conversion are checked together. Tests go through the fixture's call helper, which also
 * checks that one answer came back synchronously. CSV and error messages arrive in the same value
 * field, told apart by the ok flag.
 */
#include "spreadsheet/commands.hpp"

#include <gtest/gtest.h>

#include "app/dispatch.hpp"
#include "lib/args.hpp"
#include "shell/bridge.hpp"
#include "testing/spreadsheet_fixtures.hpp"
#include "testing/test_app.hpp"

namespace {

using json = nlohmann::ordered_json;
using testing_support::AnswerCatcher;
using testing_support::TestApp;

// The call as the page sends it: the bytes as a JSON array in the call's text.
std::string call_text(std::size_t count, std::uint8_t value) {
  std::string text = R"({"bytes":[)";
  // Four characters cover the longest element, such as ",255"; the other 16 hold the 12 of the key
  // and brackets.
  text.reserve(count * 4 + 16);
  const std::string element = std::to_string(value);
  for (std::size_t i = 0; i < count; ++i) text += (i ? "," : "") + element;
  return text + "]}";
}

std::string call_text(const testing_support::Bytes& bytes) {
  std::string text = R"({"bytes":[)";
  for (std::size_t i = 0; i < bytes.size(); ++i) text += (i ? "," : "") + std::to_string(bytes[i]);
  return text + "]}";
}

class SpreadsheetToCsvTest : public ::testing::Test {
 protected:
  app_state::Answer call(const std::string& text) {
    AnswerCatcher catcher;
    bridge.call("spreadsheet_to_csv", text, false, catcher.reply());
    // Answered directly: before the call returns, on the caller's thread.
    EXPECT_EQ(catcher.count(), 1);
    EXPECT_EQ(catcher.thread(), std::this_thread::get_id());
    // A missing answer becomes a failure, so the caller's comparison fails instead of reading an
    // empty optional.
    return catcher.wait().value_or(app_state::Answer::failure("no answer"));
  }

  TestApp app;
  // Declared after the app because it is built from it: members are constructed in this order and
  // destroyed in reverse.
  shell::Bridge bridge{*app, app::commands()};
};

TEST_F(SpreadsheetToCsvTest, AnswersTheCsvOfTheBytesSent) {
  auto answer = call(call_text(testing_support::read_spreadsheet_fixture("every-kind.xls")));
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.value, json(testing_support::kEveryKindCsv));
  answer = call(call_text(testing_support::read_spreadsheet_fixture("empty.xlsx")));
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value, json("That spreadsheet is empty."));
}

TEST_F(SpreadsheetToCsvTest, MoreThanTwentyMegabytesAreRefusedUnread) {
  auto answer = call(call_text(lib::kMaxFileBytes + 1, 0));
  EXPECT_EQ(answer.value, json("That file is larger than 20 MB."));
  // Exactly the limit is still accepted: the zeros get as far as format detection and fail there.
  answer = call(call_text(lib::kMaxFileBytes, 0));
  EXPECT_EQ(answer.value, json("Couldn't read that spreadsheet: Cannot detect file format"));
}

TEST_F(SpreadsheetToCsvTest, AMissingOrMalformedArgumentIsRefusedByTheDispatcher) {
  EXPECT_EQ(call("{}").value, json("command spreadsheet_to_csv missing required key bytes"));
  EXPECT_EQ(call(R"({"bytes":[1,2,"x"]})").value,
            json("invalid args `bytes` for command `spreadsheet_to_csv`: invalid type: string \"x\", expected u8"));
  EXPECT_EQ(call(R"({"bytes":"PK"})").value,
            json("invalid args `bytes` for command `spreadsheet_to_csv`: invalid type: string \"PK\", expected a sequence"));
}

}  // namespace
