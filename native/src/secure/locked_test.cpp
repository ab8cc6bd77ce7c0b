/*
 * Runs locked_company over a table of held texts, each in an app of its own, and checks the answer
 * and that the text is still held afterwards.
 */
#include "secure/locked.hpp"

#include <gtest/gtest.h>

#include "app_state/app_state.hpp"
#include "testing/test_app.hpp"

namespace {

using json = nlohmann::ordered_json;
using testing_support::call_command;
using testing_support::TestApp;

TEST(LockedTest, AnswersTheRecordAfterTheLockedPrefixOrNull) {
  json record = {{"path", "/home/ada/Books.wsl"}, {"name", "Books"}, {"kind", "password"}};
  struct Case {
    std::optional<std::string> held;
    json answer;
  };
  // The prefix must stand at the very start, in lower case and with its blank. White space around
  // the JSON is accepted, and the record needn't be an object, as [1,2] shows; text after the
  // record makes the whole answer null.
  const Case cases[] = {
      {std::nullopt, nullptr},
      {"[locked]", nullptr},   // 8 bytes: no blank, no record
      {"[locked] ", nullptr},  // nothing after the prefix
      {"[locked] " + record.dump(), record},
      {"[locked]   " + record.dump(2) + "\n", record},
      {"[locked] [1,2]", json{1, 2}},
      {"[locked] not json", nullptr},
      {"[locked] " + record.dump() + " and more", nullptr},
      {"[LOCKED] " + record.dump(), nullptr},
      {"[locked]" + record.dump(), nullptr},
      {" [locked] " + record.dump(), nullptr},
      {"[protect] " + record.dump(), nullptr},
  };
  for (const auto& c : cases) {
    TestApp app;
    app->locked_at_launch.set(c.held);
    for (int time = 0; time < 2; ++time) {  // answering does not clear it
      auto answer = call_command(*app, "locked_company");
      ASSERT_TRUE(answer);
      EXPECT_TRUE(answer->ok);
      EXPECT_EQ(answer->value, c.answer) << (c.held ? *c.held : "(empty)");
    }
    EXPECT_EQ(app->locked_at_launch.get(), c.held);
  }
}

}  // namespace
