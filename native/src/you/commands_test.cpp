/*
 * Checks that you_settings answers the JSON object in you.json unchanged, and an empty object when
 * there is none to read. The tests write the file directly and read it through the command, so
 * they also show that the file is read again for each answer.
 */
#include "you/commands.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app_state/app_state.hpp"
#include "testing/test_app.hpp"

namespace you_commands_test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using testing_support::call_command;
using testing_support::TestApp;

// The answer of you_settings, which never fails.
json you_settings(app_state::AppState& app) { return call_command(app, "you_settings").value().value; }

// Makes the folder first, since a stream can't create one, and replaces what the file held.
void write_file(const fs::path& path, const std::string& contents) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << contents;
}

class YouSettingsCommandTest : public ::testing::Test {
 protected:
  TestApp app;
};

TEST_F(YouSettingsCommandTest, AnswersAnEmptyObjectForAnythingButAJsonObject) {
  EXPECT_EQ(you_settings(*app), json::object()) << "no data folder content at all";
  const std::string contents[] = {"", "not json", "[1, 2]", "\"text\"", "42", "null", "{\"a\": 1", "{} {}"};
  for (const auto& text : contents) {
    write_file(app.data_folder() / "you.json", text);
    EXPECT_EQ(you_settings(*app), json::object()) << text;
  }
  // The loop's last file must go before a folder can take its name.
  fs::remove(app.data_folder() / "you.json");
  fs::create_directory(app.data_folder() / "you.json");
  EXPECT_EQ(you_settings(*app), json::object()) << "a folder named you.json";
}

TEST_F(YouSettingsCommandTest, AnswersTheObjectWholeAndAfresh) {
  json settings = {{"name", "Ada"}, {"unknown_key", {{"nested", {1, 2, 3}}}}, {"theme", nullptr}};
  write_file(app.data_folder() / "you.json", settings.dump(2));
  EXPECT_EQ(you_settings(*app), settings);
  // Rewritten behind the app's back: an answer remembered from the first read would still say Ada.
  write_file(app.data_folder() / "you.json", R"({"name":"Grace"})");
  EXPECT_EQ(you_settings(*app), json({{"name", "Grace"}}));
}

}  // namespace
}  // namespace you_commands_test
