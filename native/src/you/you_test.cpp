/*
 * Checks the settings file both through its own functions and through the "set_you_settings"
 * command with a company behind it. Tests seed "you.json" and the company row, run a change, then
 * compare what each of the two holds. A trigger counts the writes to the row, which reveals a
 * needless write that the stored value alone would hide. Two tests run threads side by side to
 * show that no key gets lost.
 */
#include "you/you.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app_state/app_state.hpp"
#include "company/open.hpp"
#include "testing/company_fixture.hpp"
#include "testing/open_company_test.hpp"
#include "testing/test_app.hpp"
#include "you/user_name.hpp"

namespace you {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using unordered = nlohmann::json;  // compares objects whatever their key order
using testing_support::call_command;

// Binary mode keeps the bytes as they are, so comparisons see the file's exact text. A file that
// can't be opened gives an empty string.
std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

class YouSettingsTest : public testing_support::OpenCompanyTest {
 protected:
  fs::path you_file() { return app.data_folder() / "you.json"; }
  void write_you_file(const std::string& text) { std::ofstream(you_file(), std::ios::binary) << text; }
  // For comparisons where key order doesn't matter; tests of the exact text use read_all. A
  // missing file reads as empty text, which is no JSON and throws, so the file must exist by then.
  unordered you() { return unordered::parse(read_all(you_file())); }

  // Opens a company for changes and counts every write of its company row.
  void open_counted_company() {
    open_company_at(app.root() / "Books" / "Acme.wendrosil");
    // The trigger fires for each updated row even when the new value equals the old one, so a
    // write that changes nothing is counted too.
    exec("CREATE TABLE test_company_writes (n INTEGER);"
         "CREATE TRIGGER test_count_company_writes AFTER UPDATE ON company "
         "BEGIN INSERT INTO test_company_writes VALUES (1); END;");
  }
  std::string company_user_name() {
    auto pool = app_state::company_pool(*app);
    auto lease = pool->acquire();
    return (*lease)->query_value("SELECT user_name FROM company WHERE id = 1")->get<std::string>();
  }
  // Needs open_counted_company first, which makes the counting table. The name is put into the SQL
  // as it is, so it must hold no single quote. This write fires the trigger as well, so the count
  // is emptied straight after it.
  void set_company_user_name(const std::string& name) {
    exec("UPDATE company SET user_name = '" + name + "' WHERE id = 1; DELETE FROM test_company_writes;");
  }
  std::int64_t company_writes() { return count("SELECT COUNT(*) FROM test_company_writes"); }
};

TEST_F(YouSettingsTest, KnownKeysAreStoredInTheFilesExactFormAndTheNameReachesTheCompany) {
  open_counted_company();
  // The name is trimmed, the theme is kept and "colour", a key the command doesn't know, is
  // dropped without an error.
  EXPECT_EQ(ok("set_you_settings", {{"changes", {{"name", "  Pat  "}, {"theme", "dark"}, {"colour", "red"}}}}),
            json(nullptr));
  EXPECT_EQ(read_all(you_file()), "{\n  \"name\": \"Pat\",\n  \"theme\": \"dark\"\n}");
  EXPECT_EQ(ok("you_settings"), json({{"name", "Pat"}, {"theme", "dark"}}));
  EXPECT_EQ(company_user_name(), "Pat");
}

TEST_F(YouSettingsTest, TheFileIsWrittenWithSortedKeysAtEveryLevelAndEmptyAsBraces) {
  // Capitals come before small letters in byte order ("Z" is 0x5A, "a" is 0x61), so "Zed" leads
  // although "zeta" was given first. Only object keys are sorted: the list keeps true before null.
  // The "Ü" is written as itself, not as an escape.
  json settings = json::parse(R"({"zeta": {"b": 1, "a": [true, null]}, "Zed": 1, "name": "Ünal", "a": {}})");
  EXPECT_EQ(you_settings_text(settings),
            "{\n  \"Zed\": 1,\n  \"a\": {},\n  \"name\": \"Ünal\",\n  \"zeta\": {\n    \"a\": [\n      true,\n"
            "      null\n    ],\n    \"b\": 1\n  }\n}");
  EXPECT_EQ(you_settings_text(json::object()), "{}");
}

// Each row: what you.json holds first, the change, what it holds after, and the
// company's user_name after (which starts as "Robin").
struct ChangeCase {
  const char* name;
  const char* file_before;  // nullptr: no file
  const char* changes;
  const char* file_after;
  // Compared exactly: "  Robin " with its spaces shows that the row was left alone, even where the
  // trimmed name went into the file.
  const char* user_name_after;
};

class ChangeCases : public YouSettingsTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangeCases, MergeAndTheCompanyName) {
  const ChangeCase& c = GetParam();
  open_counted_company();
  set_company_user_name("  Robin ");
  if (c.file_before) write_you_file(c.file_before);
  // The merge and the company's update must both be done when the command answers, as the checks
  // follow at once.
  ok("set_you_settings", {{"changes", json::parse(c.changes)}});
  EXPECT_EQ(you(), unordered::parse(c.file_after));
  EXPECT_EQ(company_user_name(), c.user_name_after);
}

// A blank name is trimmed to "", the wide space U+3000 included; that is still a text, so it wins
// and empties the company's name. The company's name is filled in only where the merged object has
// a "name" that is no text, such as null or 7. Rows that end without a "name" key expect none to
// be added.
INSTANTIATE_TEST_SUITE_P(
    YouSettings, ChangeCases,
    ::testing::Values(
        ChangeCase{"BlankNameStoresEmptyText", nullptr, R"({"name": " \t \u3000"})", R"({"name": ""})", ""},
        ChangeCase{"ThemeAloneStillPushesTheStoredName", R"({"name": "Pat"})", R"({"theme": "light"})",
                   R"({"name": "Pat", "theme": "light"})", "Pat"},
        // Null is stored, then the company's trimmed name takes its place.
        ChangeCase{"NullNameIsFilledFromTheCompany", R"({"name": "Pat"})", R"({"name": null})",
                   R"({"name": "Robin"})", "  Robin "},
        ChangeCase{"NumberNameIsAlsoReplacedByTheCompanys", nullptr, R"({"name": 7})", R"({"name": "Robin"})",
                   "  Robin "},
        ChangeCase{"UnknownKeysAreDroppedButTheFilesOwnSurvive", R"({"future": {"x": 1}})",
                   R"({"colour": "red", "ledger_view": true})", R"({"future": {"x": 1}, "ledger_view": true})",
                   "  Robin "},
        ChangeCase{"ValuesOtherThanTheNameAreStoredAsGiven", nullptr,
                   R"({"theme": 3, "show_account_codes": "yes", "ledger_view": null})",
                   R"({"theme": 3, "show_account_codes": "yes", "ledger_view": null})", "  Robin "},
        ChangeCase{"ACorruptFileIsReplacedByTheMergedObject", "{\"name\": \"Pa", R"({"theme": "dark"})",
                   R"({"theme": "dark"})", "  Robin "},
        ChangeCase{"AListIsNoObjectEither", "[1, 2]", R"({"name": "Sam"})", R"({"name": "Sam"})", "Sam"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(YouSettingsTest, AnEqualNameIsNotWrittenIntoTheCompany) {
  open_counted_company();
  set_company_user_name("Pat");
  // "Pat " is trimmed before it is compared, so it equals the stored name and no update runs. The
  // change to "Sam" then shows that the counter does notice a write.
  ok("set_you_settings", {{"changes", {{"name", "Pat "}}}});
  EXPECT_EQ(company_writes(), 0);
  ok("set_you_settings", {{"changes", {{"name", "Sam"}}}});
  EXPECT_EQ(company_writes(), 1);
}

// A company not open for changes is never touched, whatever the reason.
TEST_F(YouSettingsTest, CompaniesNotOpenForChangesAreLeftAlone) {
  testing_support::TestCompany books;
  books.exec("UPDATE company SET user_name = 'Robin' WHERE id = 1");
  struct Kind {
    const char* name;
    void (*mark)(app_state::OpenCompany&);
  };
  // Each mark alone must be enough to protect the company, so each case sets just one.
  const Kind kinds[] = {
      {"read-only", [](app_state::OpenCompany& c) { c.read_only = true; }},
      {"view-only", [](app_state::OpenCompany& c) { c.view_only = true; }},
      {"backup view", [](app_state::OpenCompany& c) { c.backup_path = "/backups/Acme.wendbackup"; }},
      {"in-use view", [](app_state::OpenCompany& c) { c.in_use_by = json::object(); }},
  };
  for (const auto& kind : kinds) {
    // A fresh record for each case keeps the mark of the one before from lingering.
    app_state::OpenCompany record = books.open_company();
    kind.mark(record);
    app->current_company.set(record);
    ok("set_you_settings", {{"changes", {{"name", "Pat"}}}});
    EXPECT_EQ(books.text("SELECT user_name FROM company"), "Robin") << kind.name;
  }
  // With no company open there is nothing to bring in step, but the name must still reach the
  // file.
  app->current_company.set(std::nullopt);
  ok("set_you_settings", {{"changes", {{"name", "Sam"}}}});
  EXPECT_EQ(you()["name"], "Sam");
}

TEST_F(YouSettingsTest, ChangesThatAreNoObjectAreRefusedBeforeAnythingIsWritten) {
  for (const json& changes : {json(5), json("name"), json::array({1})}) {
    // Searching backwards from position 0 can match only at the start, so this checks a prefix and
    // leaves the end of the message open.
    EXPECT_EQ(refused("set_you_settings", {{"changes", changes}}).rfind("invalid args `changes` for command "
                                                                        "`set_you_settings`: invalid type: ",
                                                                        0),
              0u);
  }
  EXPECT_EQ(refused("set_you_settings"), "command set_you_settings missing required key changes");
  // None of the four refused calls may have created the file.
  EXPECT_FALSE(fs::exists(you_file()));
}

TEST_F(YouSettingsTest, AFailedWriteAnswersTheFileSystemsTextAndKeepsWhatWasThere) {
  // A folder that isn't empty takes the file's place, so the new file can't be renamed over it.
  // Its entry "kept" shows afterwards that it wasn't cleared out of the way.
  fs::create_directories(you_file() / "kept");
  const std::string failure = refused("set_you_settings", {{"changes", {{"theme", "dark"}}}});
  EXPECT_EQ(failure.rfind("Couldn't write " + you_file().string() + ": ", 0), 0u) << failure;
  EXPECT_TRUE(fs::is_directory(you_file() / "kept"));
  // The blocked "you.json" must be the only entry, so a failed write has to remove its temporary
  // file.
  for (const auto& entry : fs::directory_iterator(app.data_folder()))
    EXPECT_EQ(entry.path().filename(), "you.json") << "left behind: " << entry.path();
}

TEST_F(YouSettingsTest, WithoutADataFolderReadsAreEmptyAndWritesFail) {
  EXPECT_EQ(read_you_settings(std::nullopt), json::object());
  EXPECT_FALSE(you_name(std::nullopt));
  EXPECT_EQ(write_you_settings(std::nullopt, json::object()).error(), "Couldn't find the application's data folder.");
}

TEST_F(YouSettingsTest, OpeningACompanyFillsAMissingNameFromItsTrimmedUserName) {
  testing_support::TestCompany named, blank;
  named.exec("UPDATE company SET user_name = ' Robin  ' WHERE id = 1");
  blank.exec("UPDATE company SET user_name = '   ' WHERE id = 1");
  // The blank company must come first: with no usable name on either side no file may appear, and
  // after the second sync there would be one anyway.
  you::sync_user_name(*app, blank.pool());
  EXPECT_FALSE(fs::exists(you_file()));
  write_you_file(R"({"theme": "dark"})");
  you::sync_user_name(*app, named.pool());
  // The theme survives, so the name was merged into the file and didn't replace its content.
  EXPECT_EQ(you(), unordered({{"name", "Robin"}, {"theme", "dark"}}));
}

TEST_F(YouSettingsTest, ConcurrentCommandsEachSettingAKeyKeepAllFour) {
  open_counted_company();
  const json changes[] = {{{"name", "Pat"}}, {{"theme", "dark"}}, {{"ledger_view", true}},
                          {{"show_account_codes", false}}};
  for (int round = 0; round < 10; ++round) {
    // Starting without a file makes each round gather all four keys anew; a key left from an
    // earlier round would hide a lost one.
    fs::remove(you_file());
    std::vector<std::thread> callers;
    for (const auto& change : changes)
      callers.emplace_back([&, change] { call_command(*app, "set_you_settings", {{"changes", change}}); });
    for (auto& caller : callers) caller.join();
    EXPECT_EQ(you(), unordered::parse(R"({"ledger_view": true, "name": "Pat", "show_account_codes": false,
                                     "theme": "dark"})"))
        << "round " << round;
  }
  EXPECT_EQ(company_user_name(), "Pat");
}

TEST_F(YouSettingsTest, ManyWritersOfTheFileNeverDropEachOthersKeys) {
  const DataFolder folder = app.data_folder();
  std::vector<std::thread> writers;
  for (int i = 0; i < 32; ++i)
    writers.emplace_back([&, i] {
      // Each writer has keys of its own, from "k0_0" to "k31_4", so a lost update shows as a
      // missing key: 32 writers with 5 keys each make 160.
      for (int j = 0; j < 5; ++j)
        ASSERT_TRUE(change_you_settings(folder, [&](json& settings) {
          settings["k" + std::to_string(i) + "_" + std::to_string(j)] = j;
        }));
    });
  for (auto& writer : writers) writer.join();
  EXPECT_EQ(read_you_settings(folder).size(), 160u);
}

}  // namespace
}  // namespace you
