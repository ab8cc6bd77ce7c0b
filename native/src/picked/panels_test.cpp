/*
 * Runs the save-path extension rule as a plain function, then the two panel commands by name
 * through call_command. A test scripts what the panels will answer, the command reaches them
 * through app->file_panels, and the test then checks three things: the answer, the request the
 * panels received and what app->picked_paths now holds. The fixture has to set file_panels before
 * a command runs and clear it before the scripted panels go away.
 */
#include "picked/panels.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app_state/app_state.hpp"
#include "testing/test_app.hpp"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using testing_support::call_command;
using testing_support::TestApp;

TEST(SavePathExtensionTest, KeepsOrAddsTheExtension) {
  struct Case {
    std::string chosen;
    std::vector<std::string> extensions;
    std::string expected;
  };
  // The first listed extension is the one added, so batch.csv with {"ach", "txt"} becomes
  // batch.csv.ach. A lone final dot counts as no match and stays, which gives "report..csv". A
  // file name that isn't UTF-8 is replaced by "file" while its folder is kept.
  const Case cases[] = {
      {"/home/pat/batch.TXT", {"ach", "txt"}, "/home/pat/batch.TXT"},
      {"/home/pat/batch.ach", {"ach", "txt"}, "/home/pat/batch.ach"},
      {"/home/pat/batch.csv", {"ach", "txt"}, "/home/pat/batch.csv.ach"},
      {"/home/pat/batch", {"ach", "txt"}, "/home/pat/batch.ach"},
      {"/home/pat/Q1 report", {"csv"}, "/home/pat/Q1 report.csv"},
      {"/home/pat/Q1 report.xlsx", {"csv"}, "/home/pat/Q1 report.xlsx.csv"},
      {"/home/pat/report.", {"csv"}, "/home/pat/report..csv"},
      {"/home/pat/.csv", {"csv"}, "/home/pat/.csv.csv"},  // a leading dot starts no extension
      {"/home/pat/anything.xlsx", {}, "/home/pat/anything.xlsx"},
      {"/home/pat/no extension", {}, "/home/pat/no extension"},
      {"/home/pat/bad\xff.txt", {"csv"}, "/home/pat/file.csv"},  // a name that isn't UTF-8
      {"/home/pat/r\xc3\xa9sum\xc3\xa9.CSV", {"csv"}, "/home/pat/r\xc3\xa9sum\xc3\xa9.CSV"},
  };
  for (const auto& c : cases) EXPECT_EQ(picked::with_allowed_extension(c.chosen, c.extensions), c.expected) << c.chosen;
}

// Stands in for the window's panels, which need a display and a user: answers
// with what the test scripted and records what was asked.
class PanelsStandIn : public app_state::FilePanels {
 public:
  // Left unset, this is a cancelled save panel; an empty open_answer is a cancelled open panel.
  std::optional<std::string> save_answer;
  std::vector<std::string> open_answer;
  // Both requests stay empty until their panel is asked, so a test can tell "not asked" from
  // "asked with these values".
  std::optional<app_state::SavePanelRequest> saved;
  std::optional<app_state::OpenPanelRequest> opened;

  lib::Result<std::optional<std::string>> save(const app_state::SavePanelRequest& request) override {
    saved = request;
    return save_answer;
  }
  lib::Result<std::vector<std::string>> open(const app_state::OpenPanelRequest& request) override {
    opened = request;
    return open_answer;
  }
};

class PanelCommandsWithStandInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Links in the root are resolved up front, so folder / name is already the canonical spelling
    // the tests compare with and look up.
    folder = fs::canonical(app.root());
    app->file_panels = &panels;
  }
  // The app is declared before the panels and so outlives them; without this it would be destroyed
  // while holding a pointer to panels that are gone.
  void TearDown() override { app->file_panels = nullptr; }

  app_state::Answer call(const std::string& name, json args) {
    // ASSERT_ macros need a function returning void, so a missing answer is recorded with EXPECT_
    // and turned into a failed Answer, and the empty optional is never dereferenced.
    auto answer = call_command(*app, name, std::move(args));
    EXPECT_TRUE(answer) << name;
    return answer ? *answer : app_state::Answer::failure("no answer");
  }

  TestApp app;
  PanelsStandIn panels;
  fs::path folder;
};

TEST_F(PanelCommandsWithStandInTest, SavePathAddsTheExtensionAndRegistersTheAnsweredPath) {
  // The user's choice ends in neither allowed extension, so the answer must differ from what the
  // panel returned.
  panels.save_answer = (folder / "batch.csv").string();
  auto answer = call("pick_save_path", {{"fileName", "Payroll.ach"}, {"filterName", "ACH file"}, {"extensions", {"ach", "txt"}}});
  ASSERT_TRUE(answer.ok) << answer.value;
  EXPECT_EQ(answer.value, json((folder / "batch.csv.ach").string()));
  ASSERT_TRUE(panels.saved);
  EXPECT_EQ(panels.saved->file_name, "Payroll.ach");
  EXPECT_EQ(panels.saved->filter_name, "ACH file");
  EXPECT_EQ(panels.saved->extensions, (std::vector<std::string>{"ach", "txt"}));
  // The path the page is told is the one registered; the name as chosen, before the extension was
  // added, gives no access.
  EXPECT_TRUE(app->picked_paths.contains((folder / "batch.csv.ach").string()));
  EXPECT_FALSE(app->picked_paths.contains((folder / "batch.csv").string()));
}

// Neither answer is scripted here, so both panels report a cancel. That is a success, not a
// failure: null for the save path and an empty array for the open paths.
TEST_F(PanelCommandsWithStandInTest, CancelledPanelsAnswerNothingAndRegisterNothing) {
  auto saved = call("pick_save_path", {{"fileName", "a.csv"}, {"filterName", "CSV spreadsheet"}, {"extensions", {"csv"}}});
  ASSERT_TRUE(saved.ok);
  EXPECT_EQ(saved.value, json(nullptr));
  auto opened = call("pick_open_paths", {{"multiple", true}});
  ASSERT_TRUE(opened.ok);
  EXPECT_EQ(opened.value, json::array());
  EXPECT_FALSE(app->picked_paths.contains("/"));  // still nothing registered at all
}

TEST_F(PanelCommandsWithStandInTest, OpenPathsAnswersThePathsAsGivenAndRegistersTheirCanonicalForms) {
  fs::create_directory(folder / "real");
  fs::create_directory_symlink(folder / "real", folder / "link");
  std::ofstream(folder / "real" / "one.csv") << "1";
  // The first path runs through a link and the second names a file that was never created. The
  // answer must repeat both unchanged, while the registry finds the first under real/ and still
  // accepts the second.
  panels.open_answer = {(folder / "link" / "one.csv").string(), (folder / "two.pdf").string()};
  auto answer = call("pick_open_paths", {{"multiple", true}, {"filterName", "Statements"}, {"extensions", {"csv", "pdf"}}});
  ASSERT_TRUE(answer.ok) << answer.value;
  EXPECT_EQ(answer.value, json(panels.open_answer));
  EXPECT_TRUE(app->picked_paths.contains((folder / "real" / "one.csv").string()));
  EXPECT_TRUE(app->picked_paths.contains((folder / "two.pdf").string()));

  // A single-file panel answers one path at most.
  answer = call("pick_open_paths", {{"multiple", false}, {"extensions", {"csv"}}});
  ASSERT_TRUE(answer.ok);
  // The panels still return both scripted paths, so cutting the list to its first entry is the
  // command's own work.
  EXPECT_EQ(answer.value, json::array({(folder / "link" / "one.csv").string()}));
}

TEST_F(PanelCommandsWithStandInTest, OpenPanelHasOneFilterOnlyWhenExtensionsAreGiven) {
  struct Case {
    json args;
    std::optional<std::string> filter_name;
  };
  // Extensions decide whether there is a filter at all: a missing, null or empty list drops even a
  // given name. With extensions present, a missing or null name becomes "Files".
  const Case cases[] = {
      {{{"multiple", false}, {"filterName", "Bank files"}, {"extensions", {"csv", "ofx"}}}, "Bank files"},
      {{{"multiple", false}, {"extensions", {"csv"}}}, "Files"},
      {{{"multiple", false}, {"filterName", nullptr}, {"extensions", {"csv"}}}, "Files"},
      {{{"multiple", false}, {"filterName", "Bank files"}, {"extensions", json::array()}}, std::nullopt},
      {{{"multiple", false}, {"filterName", "Bank files"}, {"extensions", nullptr}}, std::nullopt},
      {{{"multiple", false}, {"filterName", "Bank files"}}, std::nullopt},
  };
  for (const auto& c : cases) {
    // Otherwise the request of the previous case would satisfy the check that the panel was asked.
    panels.opened.reset();
    ASSERT_TRUE(call("pick_open_paths", c.args).ok) << c.args;
    ASSERT_TRUE(panels.opened) << c.args;
    EXPECT_EQ(panels.opened->filter_name, c.filter_name) << c.args;
    // A filter name and extensions come together or not at all.
    EXPECT_EQ(panels.opened->extensions.empty(), !c.filter_name) << c.args;
  }
}

// A path that isn't UTF-8 text could never be named by the page again: it is
// refused when chosen, and nothing of that choice is registered.
TEST_F(PanelCommandsWithStandInTest, RefusesPathsThatAreNotUtf8) {
  // The byte e9 opens a three-byte UTF-8 sequence, but a dot follows it, so the text is invalid.
  std::string raw = (folder / "caf\xe9.csv").string();
  std::string fine = (folder / "notes.csv").string();
  // The good path comes first on purpose: registering each path as it is checked would leave it
  // behind when the second one is refused.
  panels.open_answer = {fine, raw};
  auto opened = call("pick_open_paths", {{"multiple", true}});
  EXPECT_FALSE(opened.ok);
  EXPECT_EQ(opened.value, json("That file's name can't be used here. Rename it and choose it again."));
  EXPECT_FALSE(app->picked_paths.contains(raw));
  EXPECT_FALSE(app->picked_paths.contains(fine));

  // Here the bad byte sits in the folder. A bad file name is replaced, as the extension table
  // shows, but a bad folder has to be refused.
  panels.save_answer = (folder / "sub\xff" / "out.csv").string();
  auto saved = call("pick_save_path", {{"fileName", "out.csv"}, {"filterName", "CSV"}, {"extensions", {"csv"}}});
  EXPECT_FALSE(saved.ok);
  EXPECT_EQ(saved.value, json("That file's name can't be used here. Rename it and choose it again."));
  EXPECT_FALSE(app->picked_paths.contains(*panels.save_answer));
}

TEST(PanelCommandsTest, FailWithASentenceWhereNoPanelsCanBeShown) {
  TestApp app;
  // This app is given no panels. The commands must still answer, with a failure the page can show.
  for (auto [name, args] : {std::pair<std::string, json>{"pick_save_path", {{"fileName", "a.csv"}, {"filterName", "CSV"}, {"extensions", {"csv"}}}},
                            std::pair<std::string, json>{"pick_open_paths", {{"multiple", false}}}}) {
    auto answer = call_command(*app, name, args);
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->ok);
    EXPECT_EQ(answer->value, json("File panels can't be shown here.")) << name;
  }
}

}  // namespace
