/*
 * Runs the start-up steps against real files in temporary folders. A test lays out a small tree
 * with make_entry, calls one function, then checks the disk, the returned value or the program
 * state. The launch decision and the launch company go through a TestApp, while the carry-over and
 * folder copy work on bare paths under a temporary root. Streams are written as temporaries, so
 * each file is flushed and closed before the code under test reads it.
 */
#include "app/setup.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app_state/app_state.hpp"
#include "cipher/keys.hpp"
#include "company/open.hpp"
#include "inuse/inuse.hpp"
#include "lib/files.hpp"
#include "testing/test_app.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::TestApp;

enum class Entry { File, Folder, DanglingLink };

// Creates missing parent folders first, so callers can name a deep path straight away. A File
// entry replaces whatever the file held with "{}". The dangling link points at a sibling "nowhere"
// that isn't created, so fs::exists, which follows links, answers false for it although the link
// itself is there.
void make_entry(const fs::path& path, Entry kind) {
  fs::create_directories(path.parent_path());
  switch (kind) {
    case Entry::File: std::ofstream(path) << "{}"; break;
    case Entry::Folder: fs::create_directory(path); break;
    case Entry::DanglingLink: fs::create_symlink(path.parent_path() / "nowhere", path); break;
  }
}

TEST(SetupTest, FirstLaunchOnlyWhenNoneOfTheThreeFilesExists) {
  {
    TestApp app;
    EXPECT_TRUE(app::decide_first_launch(*app)) << "no folders at all";
    app.config_folder();
    app.data_folder();
    EXPECT_TRUE(app::decide_first_launch(*app)) << "empty folders";
    // Files that don't count: the window state, or you.json in the wrong folder.
    make_entry(app.config_folder() / ".window-state.json", Entry::File);
    make_entry(app.config_folder() / "you.json", Entry::File);
    // The mirror of the line above: "company.json" counts only in the configuration folder, so one
    // in the data folder still leaves this a first launch.
    make_entry(app.data_folder() / "company.json", Entry::File);
    EXPECT_TRUE(app::decide_first_launch(*app));
  }
  struct Case {
    const char* name;
    bool in_config;
    Entry kind;
  };
  // Each row is the single entry in a fresh TestApp, so that entry alone must turn the answer to
  // false. The folder and dangling-link rows pin down that the name being taken is enough: a check
  // for a readable file, or one that follows links, would fail them.
  const Case cases[] = {
      {"company.json", true, Entry::File},     {"you.json", false, Entry::File},
      {"account.json", false, Entry::File},    {"company.json", true, Entry::Folder},
      {"account.json", false, Entry::Folder},  {"you.json", false, Entry::DanglingLink},
  };
  for (const auto& c : cases) {
    TestApp app;
    make_entry((c.in_config ? app.config_folder() : app.data_folder()) / c.name, c.kind);
    EXPECT_FALSE(app::decide_first_launch(*app)) << c.name << " kind " << static_cast<int>(c.kind);
  }
}

TEST(SetupTest, ExitWithoutAHeldLockDeletesNothing) {
  TestApp app;
  make_entry(app.root() / "books.wsl", Entry::File);
  inuse::release_at_exit(*app);
  EXPECT_TRUE(fs::exists(app.root() / "books.wsl"));
  EXPECT_FALSE(app->held_lock.get());
}

TEST(SetupTest, ALaunchCompanyThatFailsOpensTheDefaultDatabase) {
  TestApp app;
  const fs::path broken = app.root() / "broken.wendrosil";
  // The file exists but holds just "{}", so what fails is its contents, not a missing path.
  make_entry(broken, Entry::File);
  make_entry(app.config_folder() / "company.json", Entry::File);
  // Overwrites the "{}" that make_entry left; that call was needed to have the folder in place.
  std::ofstream(app.config_folder() / "company.json")
      << nlohmann::ordered_json({{"path", broken.string()}, {"recent", nlohmann::ordered_json::array()}}).dump();
  ASSERT_TRUE(app::open_launch_company(*app));
  // The fallback counts as success, and the snapshot must name the default database rather than
  // the path that failed.
  EXPECT_EQ(app_state::company_snapshot(*app)->path, (app.config_folder() / "wendrosil.db").string());
}

TEST(SetupTest, AskEachTimeListLoadsOnlyAnArrayWithBlanksAround) {
  cipher::replace_ask_each_time({});
  // The trailing newline is accepted, but in the next line a trailing "x" empties the whole answer
  // instead of keeping the two names already read.
  EXPECT_EQ(cipher::parse_ask_each_time("[\"a\",\"b\"]\n"), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(cipher::parse_ask_each_time("[\"a\",\"b\"]x").empty());
  EXPECT_TRUE(cipher::parse_ask_each_time("{}").empty());
}

TEST(SetupTest, RebaseRecentPathComparesWholeComponents) {
  struct Case {
    const char* before;
    const char* after;
  };
  // With "/a/b" replaced by "/n", the first path keeps its rest "c/x.wendrosil". The second shares
  // the text "/a/b" but its component is "bc", so a plain prefix comparison would wrongly rewrite
  // it.
  const Case cases[] = {{"/a/b/c/x.wendrosil", "/n/c/x.wendrosil"},
                        {"/a/bc/x.wendrosil", "/a/bc/x.wendrosil"},
                        {"/elsewhere/x", "/elsewhere/x"}};
  for (const auto& c : cases) {
    nlohmann::ordered_json value = c.before;
    app::rebase_recent_path("/a/b", "/n", value);
    EXPECT_EQ(value, c.after) << c.before;
  }
  // A value that isn't a string passes through unchanged.
  nlohmann::ordered_json number = 3;
  app::rebase_recent_path("/a/b", "/n", number);
  EXPECT_EQ(number, 3);
}

TEST(SetupTest, CarryOverMovesTheEarlierFolderAndSetsAsideOneWithContent) {
  const fs::path root = testing_support::make_temp_dir("carry");
  make_entry(root / "old.id" / "company.json", Entry::File);
  std::ofstream(root / "old.id" / "company.json")
      << R"({"path": "OLD/a.wendrosil", "recent": [{"name": "A", "path": "OLD/a.wendrosil"}, {"name": "B", "path": "/x/b"}]})";
  {
    // Rewrite the paths to lie in the old folder itself.
    auto text = *lib::read_text_file(root / "old.id" / "company.json");
    // Each search starts again from the front, so the loop ends only because the inserted path
    // doesn't itself contain "OLD". Two places are replaced; "/x/b" stays outside the old folder.
    for (auto at = text.find("OLD"); at != std::string::npos; at = text.find("OLD"))
      text.replace(at, 3, (root / "old.id").string());
    std::ofstream(root / "old.id" / "company.json") << text;
  }
  make_entry(root / "new.id" / ".window-state.json", Entry::File);
  // This file makes the new folder hold more than its window state, which forces the rename aside.
  make_entry(root / "new.id" / "notes.txt", Entry::File);

  app::carry_over_folder(root / "new.id", "old.id");
  EXPECT_FALSE(fs::exists(root / "old.id"));
  auto moved = nlohmann::ordered_json::parse(*lib::read_text_file(root / "new.id" / "company.json"));
  EXPECT_EQ(moved["path"], (root / "new.id" / "a.wendrosil").string());
  // A recent path outside the moved folder must survive the rebasing as it was.
  EXPECT_EQ(moved["recent"][1]["path"], "/x/b");
  int aside = 0;
  for (const auto& entry : fs::directory_iterator(root))
    if (entry.path().filename().string().starts_with("new.id before carry-over ")) {
      ++aside;
      EXPECT_TRUE(fs::exists(entry.path() / "notes.txt")) << "the new folder's content is kept aside";
    }
  EXPECT_EQ(aside, 1);

  // A folder that already has its company.json carries nothing over.
  make_entry(root / "old.id" / "you.json", Entry::File);
  app::carry_over_folder(root / "new.id", "old.id");
  EXPECT_TRUE(fs::exists(root / "old.id" / "you.json"));
}

TEST(SetupTest, CopyFolderCopiesFilesAndFolders) {
  const fs::path root = testing_support::make_temp_dir("copy");
  make_entry(root / "from" / "a.txt", Entry::File);
  make_entry(root / "from" / "sub" / "b.txt", Entry::File);
  // The target doesn't exist beforehand, so the copy has to create both it and "sub".
  ASSERT_TRUE(lib::copy_folder(root / "from", root / "to"));
  EXPECT_TRUE(fs::exists(root / "to" / "a.txt"));
  EXPECT_TRUE(fs::exists(root / "to" / "sub" / "b.txt"));
}

}  // namespace
