/*
 * Exercises the load and save of window state against real files in a temporary folder. Some tests
 * save and load again, while others write hand-made JSON first to see what a load accepts or what
 * a save leaves alone. The minimum size is fixed at 760 by 600 throughout, so the expected sizes
 * follow from those two numbers.
 */
#include "shell/window_state.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "lib/files.hpp"
#include "testing/temp_home.hpp"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

class WindowStateTest : public ::testing::Test {
 protected:
  ~WindowStateTest() override { fs::remove_all(folder); }

  // Makes the folder first, since the "config" folder doesn't exist until a test writes or saves
  // something.
  void write(const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
  std::optional<shell::WindowState> load(const std::string& label = "main") {
    return shell::load_window_state(file, label, 760, 600);
  }

  // Must stay declared before the file path, which is built from it: members are initialized in
  // the order they are declared.
  fs::path folder = testing_support::make_temp_dir("window-state");
  fs::path file = folder / "config" / ".window-state.json";
};

TEST_F(WindowStateTest, SavedStateComesBack) {
  shell::WindowState saved;
  saved.width = 1200;
  saved.height = 800;
  saved.x = 40;
  saved.y = -20;  // a second monitor to the upper left
  saved.maximized = true;
  saved.visible = false;
  saved.decorated = false;
  saved.fullscreen = true;
  ASSERT_TRUE(shell::save_window_state(file, "main", saved));  // creates the folder

  auto loaded = load();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->width, 1200);
  EXPECT_EQ(loaded->height, 800);
  EXPECT_EQ(loaded->x, 40);
  EXPECT_EQ(loaded->y, -20);
  EXPECT_TRUE(loaded->maximized);
  EXPECT_FALSE(loaded->visible);
  EXPECT_FALSE(loaded->decorated);
  EXPECT_TRUE(loaded->fullscreen);

  // Saved under the same label without a position. The earlier 40 and -20 must be gone, which
  // shows that an entry is replaced as a whole and not merged.
  shell::WindowState unplaced;
  unplaced.width = 900;
  unplaced.height = 700;
  ASSERT_TRUE(shell::save_window_state(file, "main", unplaced));
  loaded = load();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->x, std::nullopt);
  EXPECT_EQ(loaded->y, std::nullopt);
  EXPECT_FALSE(loaded->maximized);
}

TEST_F(WindowStateTest, SizesBelowTheMinimumAreRaised) {
  write(R"({"main":{"width":300,"height":200}})");
  auto loaded = load();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->width, 760);
  EXPECT_EQ(loaded->height, 600);

  // Each side is raised on its own: -5 becomes 760, while 650 is already above 600 and stays.
  write(R"({"main":{"width":-5,"height":650}})");
  loaded = load();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->width, 760);
  EXPECT_EQ(loaded->height, 650);
}

TEST_F(WindowStateTest, OtherWindowsEntriesAreKept) {
  // The "custom" key has no field in WindowState. It survives because a save carries the other
  // entries along as raw JSON.
  write(R"({"other":{"width":1000,"height":700,"custom":"kept"}})");
  shell::WindowState state;
  state.width = 1400;
  state.height = 900;
  ASSERT_TRUE(shell::save_window_state(file, "main", state));
  auto all = json::parse(*lib::read_text_file(file));
  EXPECT_EQ(all["other"], json::parse(R"({"width":1000,"height":700,"custom":"kept"})"));
  EXPECT_EQ(all["main"]["width"], 1400);
  EXPECT_EQ(load("other")->width, 1000);
}

TEST_F(WindowStateTest, NoUsableStateGivesNone) {
  EXPECT_EQ(load(), std::nullopt) << "no file";
  // These fail at different steps: the first three don't parse to an object, the next two give no
  // entry object for "main", and the last three lack a whole-number width.
  const char* contents[] = {
      "",
      "not json",
      "[1,2]",
      R"({"other":{"width":1000,"height":700}})",
      R"({"main":"wide"})",
      R"({"main":{"width":"1000","height":700}})",
      R"({"main":{"width":1000.5,"height":700}})",
      R"({"main":{"height":700}})",
  };
  for (const char* text : contents) {
    write(text);
    EXPECT_EQ(load(), std::nullopt) << text;
  }
  // The last write left a file at this path, which has to go before a folder can take its name.
  fs::remove(file);
  fs::create_directories(file);
  EXPECT_EQ(load(), std::nullopt) << "a folder in the file's place";
}

TEST_F(WindowStateTest, DamagedFlagsFallBackToTheirDefaults) {
  // The sizes are valid, so the entry is still used and the damaged values are dropped one by one.
  // A "visible" of 0 isn't a JSON boolean, so it gives the default true and not false.
  write(R"({"main":{"width":1000,"height":700,"x":"left","maximized":"yes","visible":0,"decorated":null,
            "fullscreen":[true]}})");
  std::optional<shell::WindowState> loaded;
  ASSERT_NO_THROW(loaded = load());
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->width, 1000);
  EXPECT_EQ(loaded->x, std::nullopt);
  EXPECT_FALSE(loaded->maximized);
  EXPECT_TRUE(loaded->visible);
  EXPECT_TRUE(loaded->decorated);
  EXPECT_FALSE(loaded->fullscreen);
}

TEST_F(WindowStateTest, ADamagedFileIsReplacedOnSave) {
  // The broken text reads as an empty object, so the save goes ahead with "main" as its single
  // entry.
  write("{broken");
  shell::WindowState state;
  state.width = 800;
  state.height = 600;
  ASSERT_TRUE(shell::save_window_state(file, "main", state));
  EXPECT_EQ(load()->width, 800);
  // Nothing but the file itself is left in its folder: the temporary file was renamed over it.
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

}  // namespace
