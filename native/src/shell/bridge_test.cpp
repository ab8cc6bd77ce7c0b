/*
 * Drives shell::Bridge as the page does, with a command name and a request body, against a test
 * application and the real command table. BridgeTest covers permissions, the plugin commands,
 * argument parsing and files sent as the body; BridgeWithCompany opens a company file first, so
 * that refused writes and queued SQL can be checked against real tables. Replies may come on
 * another thread, so an AnswerCatcher collects them and the test waits on it. One test needs no
 * bridge and checks how the user's folder settings are read.
 */
#include "shell/bridge.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <thread>

#include "app/dispatch.hpp"
#include "app_state/app_state.hpp"
#include "platform/paths.hpp"
#include "testing/open_company_test.hpp"
#include "testing/test_app.hpp"
#include "testing/workbook_writer.hpp"

namespace {

using json = nlohmann::ordered_json;
using testing_support::AnswerCatcher;
using testing_support::TestApp;

class BridgeTest : public ::testing::Test {
 protected:
  // Makes one call and waits for its answer, checking the bridge's promise of exactly one reply.
  // Without an answer the test is marked failed, but the caller still gets a failure value and
  // needs no empty check of its own.
  app_state::Answer call(const std::string& name, const std::string& body = "{}", bool bytes_payload = false) {
    AnswerCatcher catcher;
    bridge.call(name, body, bytes_payload, catcher.reply());
    auto answer = catcher.wait();
    EXPECT_TRUE(answer) << name;
    EXPECT_EQ(catcher.count(), 1) << name;
    return answer ? *answer : app_state::Answer::failure("no answer");
  }

  TestApp app;
  // Declared after app because it keeps a reference to the application: members are destroyed in
  // reverse order, so the bridge goes first. It is given no dialogs, as in browser mode.
  shell::Bridge bridge{*app, app::commands()};
};

TEST_F(BridgeTest, PluginCommandsOutsideThePermissionListAreRefused) {
  // The permission check compares the whole name, before call_plugin cuts it at the "|". Names
  // with other capitals, no "|" or a second "|" are therefore refused without being taken apart.
  for (const std::string name :
       {"plugin:window|set_size", "plugin:window|close", "plugin:window|set_title", "plugin:updater|check",
        "plugin:window-state|restore_state", "plugin:sql|vacuum", "plugin:app|Version", "plugin:", "plugin:sql",
        "plugin:sql|select|select"}) {
    auto answer = call(name);
    EXPECT_FALSE(answer.ok) << name;
    EXPECT_EQ(answer.value, json("Command " + name + " not allowed by ACL"));
  }
}

TEST_F(BridgeTest, EveryGrantedPluginCommandGetsPastTheAcl) {
  // Pins the size of the permission list: granting or withdrawing a command means changing this
  // number too.
  EXPECT_EQ(app->config.granted_plugin_commands.size(), 103u);
  for (const auto& name : app->config.granted_plugin_commands) {
    // Every command gets an empty object, so many of them fail for want of arguments or because
    // the shell doesn't offer them. Only the permission refusal counts as an error here.
    auto answer = call(name);
    EXPECT_NE(answer.value, json("Command " + name + " not allowed by ACL"));
  }
}

TEST_F(BridgeTest, AppPluginAnswersTheApplicationsIdentity) {
  // Version and name are written out rather than read from the configuration, so a change there
  // has to be repeated here.
  EXPECT_EQ(call("plugin:app|version").value, json("0.1.45"));
  EXPECT_EQ(call("plugin:app|name").value, json("Wendrosil"));
  EXPECT_EQ(call("plugin:app|identifier").value, json(app->config.identifier));
  EXPECT_TRUE(call("plugin:app|version").ok);
}

TEST_F(BridgeTest, DialogsNeedTheDesktopWindow) {
  // With a null dialogs pointer, call_plugin passes over the panels and falls through to the
  // failure text.
  auto answer = call("plugin:dialog|open", R"({"options":{"multiple":false}})");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value, json("File panels are only available in the desktop window."));
}

// The page's own panels in browser mode start in the documents folder the
// user's XDG settings name, else ~/Documents, else home: never in the folder
// the program happened to be started from.
TEST_F(BridgeTest, PathPluginNamesTheDocumentsFolderAndHome) {
  namespace fs = std::filesystem;
  const fs::path home = app.root() / "home";
  fs::create_directories(home / ".config");
  // Both variables must be set when the test starts, since a std::string can't be built from the
  // null getenv gives otherwise. They are copied because setenv may invalidate the pointers.
  const std::string saved_home = std::getenv("HOME"), saved_config = std::getenv("XDG_CONFIG_HOME");
  setenv("HOME", home.c_str(), 1);
  // With this unset, the settings file is looked for in .config under the new HOME, which is where
  // the test writes it.
  unsetenv("XDG_CONFIG_HOME");
  // Asks afresh each time, because the folders on disk change between the checks. 6 is the number
  // resolve_directory takes for documents, 21 the one for home.
  const auto documents = [&] { return call("plugin:path|resolve_directory", R"({"directory":6})").value; };

  EXPECT_EQ(documents(), json(home.string())) << "no Documents folder: home";
  fs::create_directories(home / "Documents");
  EXPECT_EQ(documents(), json((home / "Documents").string()));
  // The temporary stream closes at the end of this statement, so the settings are on disk before
  // the next call reads them.
  std::ofstream(home / ".config" / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                      << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                      << "XDG_DOCUMENTS_DIR=\"$HOME/Papiers\"\n";
  EXPECT_EQ(documents(), json((home / "Documents").string())) << "the named folder doesn't exist yet";
  fs::create_directories(home / "Papiers");
  EXPECT_EQ(documents(), json((home / "Papiers").string()));
  EXPECT_EQ(call("plugin:path|resolve_directory", R"({"directory":21})").value, json(home.string()));
  // Any number other than those two is refused, not mapped to some default folder.
  EXPECT_EQ(call("plugin:path|resolve_directory", R"({"directory":3})").value, json("That folder isn't available here."));

  // The environment belongs to the whole process, so tests that run later would otherwise see this
  // test's folders. The checks above are EXPECTs, which don't return early and skip this.
  setenv("HOME", saved_home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", saved_config.c_str(), 1);
}

TEST(DocumentsDirSetting, ReadsTheUserDirsFileAsTheShellWould) {
  const std::filesystem::path home = "/home/ann";
  // The value must stand in double quotes and be an absolute path or begin with $HOME as a whole
  // word: replacing the text blindly would turn "$HOMEWORK" into /home/annWORK. Leading spaces are
  // allowed, commented lines don't count, and the last of several settings wins.
  struct Case {
    const char* text;
    std::optional<std::filesystem::path> folder;
  } cases[] = {
      {"XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n", "/home/ann/Documents"},
      {"  XDG_DOCUMENTS_DIR=\"/srv/papers\"", "/srv/papers"},
      {"XDG_DOCUMENTS_DIR=\"$HOME\"\n", "/home/ann"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/A\"\nXDG_DOCUMENTS_DIR=\"$HOME/B\"\n", "/home/ann/B"},
      {"# XDG_DOCUMENTS_DIR=\"/old\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n", std::nullopt},
      {"XDG_DOCUMENTS_DIR=\"$HOMEWORK\"\n", std::nullopt},
      {"XDG_DOCUMENTS_DIR=\"Documents\"\n", std::nullopt},
      {"XDG_DOCUMENTS_DIR=$HOME/Documents\n", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::documents_dir_setting(c.text, home), c.folder) << c.text;
}

TEST_F(BridgeTest, ArgumentsMustBeAJsonObject) {
  // Two separate refusals: text that doesn't parse at all, and text that parses to something other
  // than an object, here an array and a string.
  EXPECT_EQ(call("file_size", "{not json").value, json("The call's arguments aren't valid JSON."));
  EXPECT_EQ(call("file_size", "[1,2]").value, json("The call's arguments must be a JSON object."));
  EXPECT_EQ(call("file_size", "\"a\"").value, json("The call's arguments must be a JSON object."));
  // No body, or null, is an empty object: the command then reports its missing key.
  EXPECT_EQ(call("file_size", "").value, json("command file_size missing required key path"));
  EXPECT_EQ(call("file_size", "null").value, json("command file_size missing required key path"));
  // This command requires no key, so an empty body is enough; false is its answer, not a failure.
  EXPECT_EQ(call("is_first_launch", "").value, json(false));
}

// The page sends a file it reads as the call's body itself: it reaches the
// command's one bytes argument. A command without one refuses such a call.
TEST_F(BridgeTest, AFileSentAsTheBodyIsTheCommandsBytesArgument) {
  // The comma in the cell makes the CSV writer put the value in quotes, and the accented letters
  // show that UTF-8 survives the trip.
  const auto book = testing_support::write_xlsx({{{"Sheet", {{"A1", testing_support::TestCell::Kind::Text, 0, "Café, Noël"}}}}});
  // Built from the iterators so that zero bytes inside the workbook don't cut the body short.
  auto converted = call("spreadsheet_to_csv", std::string(book.begin(), book.end()), true);
  EXPECT_TRUE(converted.ok);
  EXPECT_EQ(converted.value, json("\"Café, Noël\"\n"));
  EXPECT_EQ(call("spreadsheet_to_csv", "\x01\x02\xff", true).value,
            json("Couldn't read that spreadsheet: Cannot detect file format"));
  // The numbers are the letters "not". Neither input is a PDF, so the raw body and the JSON array
  // must end in the same failure.
  EXPECT_EQ(call("pdf_text", "not a pdf", true).value, call("pdf_text", R"({"bytes":[110,111,116]})").value);
  // file_size takes a path and has no bytes argument for the body to go to.
  EXPECT_EQ(call("file_size", "\x01", true).value,
            json("command file_size expected a value for key path but the IPC call used a bytes payload"));
}

// A call as the page sends a file of `count` bytes: a JSON array under `key`.
std::string file_call(std::string_view key, std::size_t count) {
  std::string text = "{\"" + std::string(key) + "\":[";
  // Two characters for each byte plus the key and the brackets, so the text is allocated once.
  // Three bytes under "bytes" make {"bytes":[7,7,7]}, 17 characters, within the 19 reserved.
  text.reserve(count * 2 + key.size() + 8);
  for (std::size_t i = 0; i < count; ++i) text += i ? ",7" : "7";
  return text + "]}";
}

TEST_F(BridgeTest, EveryCommandTakingAFileRefusesOneByteMoreThanTwentyMegabytes) {
  int commands = 0;
  // Walks the real command table, so a new command with a bytes argument is tested without being
  // named here.
  for (const auto& command : app::command_table()) {
    for (const auto& spec : command.args) {
      if (spec.type != lib::ArgType::Bytes) continue;
      ++commands;
      const std::string name(command.name);
      // The limit has to hold for both ways of sending a file: this line sends a JSON array, the
      // next one the raw body.
      EXPECT_EQ(call(name, file_call(spec.key, lib::kMaxFileBytes + 1)).value, json(lib::kFileTooLargeText)) << name;
      EXPECT_EQ(call(name, std::string(lib::kMaxFileBytes + 1, '7'), true).value, json(lib::kFileTooLargeText)) << name;
      auto at_the_limit = call(name, file_call(spec.key, lib::kMaxFileBytes));
      EXPECT_FALSE(at_the_limit.ok) << name;  // seven after seven is no file of any kind
      EXPECT_NE(at_the_limit.value, json(lib::kFileTooLargeText)) << name;
    }
  }
  // Guards against the loops finding no such command, in which case the test would pass without
  // checking anything.
  EXPECT_GE(commands, 2);  // pdf_text and spreadsheet_to_csv at least
}

TEST_F(BridgeTest, ApplicationCommandsAreNotSubjectToThePermissionList) {
  // The name lacks the "plugin:" prefix, so the call goes straight to the dispatcher and the
  // permission list is not consulted.
  auto answer = call("take_opened_file");
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.value, json(nullptr));
}

TEST_F(BridgeTest, UnknownCommandIsNotFound) {
  EXPECT_EQ(call("drop_all_tables").value, json("Command drop_all_tables not found"));
}

// A JSON reader keeps one of two equal keys, so a call repeating a key would
// run on a value its sender may not have meant: such calls are refused whole.
class BridgeWithCompany : public testing_support::OpenCompanyTest {
 protected:
  // Makes a call that must fail and returns its failure text, or an empty string if it succeeded,
  // went unanswered or failed with something other than text.
  std::string refused(const std::string& name, const std::string& body) {
    AnswerCatcher catcher;
    bridge.call(name, body, false, catcher.reply());
    auto answer = catcher.wait();
    EXPECT_TRUE(answer && !answer->ok) << name << " " << body;
    return answer && answer->value.is_string() ? answer->value.get<std::string>() : "";
  }
  shell::Bridge bridge{*app, app::commands()};
};

TEST_F(BridgeWithCompany, RepeatedKeysAreRefusedBeforeAnythingRuns) {
  open_company_at(app.root() / "Books" / "Acme.wendrosil");
  // The two rows are the baseline for the count at the end of the test.
  exec("INSERT INTO payees (name) VALUES ('Ann'), ('Bea')");
  const std::string url = ok("current_company")["url"];
  // The amounts add up to zero, leaving the repeated key as the reason for the refusal.
  const std::string lines = R"("splits":[{"accountId":17,"amount":500},{"accountId":11,"amount":-500}])";
  // The key is repeated at several depths. The message names the top-level argument and then the
  // repeated key: a second "amount" inside a split of txn is reported as args `txn`, field
  // `amount`. When the argument itself is repeated, both names are the same.
  struct Case {
    std::string name, body, failure;
  } cases[] = {
      {"save_together", R"j({"writes":[{"sql":"INSERT INTO payees (name) VALUES ('Cy')","sql":"DELETE FROM payees"}]})j",
       "invalid args `writes` for command `save_together`: duplicate field `sql`"},
      {"save_transaction", R"j({"id":null,"txn":{"date":"2025-01-01","date":"2025-02-02",)j" + lines + "}}",
       "invalid args `txn` for command `save_transaction`: duplicate field `date`"},
      {"save_transaction",
       R"j({"id":null,"txn":{"date":"2025-01-01","splits":[{"accountId":17,"amount":5,"amount":500},{"accountId":11,"amount":-500}]}})j",
       "invalid args `txn` for command `save_transaction`: duplicate field `amount`"},
      {"new_row_id", R"j({"table":"payees","table":"accounts"})j",
       "invalid args `table` for command `new_row_id`: duplicate field `table`"},
      {"spreadsheet_to_csv", R"j({"bytes":[80,75,3,4],"bytes":[1]})j",
       "invalid args `bytes` for command `spreadsheet_to_csv`: duplicate field `bytes`"},
      {"plugin:sql|execute",
       R"j({"db":")j" + url + R"j(","query":"INSERT INTO payees (name) VALUES ('Cy')","query":"DELETE FROM payees","values":[]})j",
       "invalid args `query` for command `plugin:sql|execute`: duplicate field `query`"},
  };
  for (const auto& c : cases) EXPECT_EQ(refused(c.name, c.body), c.failure) << c.body;
  // Whichever of two equal keys had been used, this count would show it: the INSERT would make it
  // 3, the DELETE 0.
  EXPECT_EQ(count("SELECT COUNT(*) FROM payees"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions"), 0);
}

TEST_F(BridgeWithCompany, APageQueryStillAnswersAfterItsWindowsBridgeIsGone) {
  // The window's bridge goes with the window while a page query may still be
  // queued: the query must not reach back into the bridge when it runs.
  open_company_at(app.root() / "Books" / "Acme.wendrosil");
  const std::string url = ok("current_company")["url"];
  std::promise<void> release;
  // Shared, because several threads wait for the same signal; each task captures its own copy of
  // the future.
  std::shared_future<void> released = release.get_future().share();
  // Occupies every thread that runs page SQL, so the query sent below has to stay in the queue
  // until release is set.
  for (int i = 0; i < lib::TaskRuntime::kPageSqlThreads; ++i) app->runtime.spawn_page_sql([released] { released.wait(); });
  // Declared outside the block so that it outlives the bridge and can still take the late answer.
  AnswerCatcher catcher;
  {
    // Destroyed at the end of the block, while its query is still queued. That works because the
    // queued task holds the application and the reply, not the bridge.
    auto window_bridge = std::make_unique<shell::Bridge>(*app, app::commands());
    window_bridge->call("plugin:sql|select", R"({"db":")" + url + R"(","query":"SELECT 1 AS one","values":[]})", false,
                        catcher.reply());
  }
  // Lets the blocking tasks finish; only now can the query run, with its bridge already gone.
  release.set_value();
  auto answer = catcher.wait();
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->ok) << answer->value;
}

}  // namespace
