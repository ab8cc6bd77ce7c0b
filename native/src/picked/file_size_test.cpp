/*
 * Checks the file_size command through the same call path as other commands, against real files in
 * a test application's folders. A size is given for files inside the config, data and cache
 * folders and for picked paths. Everything else is answered with 0 and not with an error, so the
 * refusal tests use files that aren't empty wherever one exists.
 */
#include "picked/user_files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app_state/app_state.hpp"
#include "testing/test_app.hpp"

namespace file_size_test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using testing_support::call_command;
using testing_support::TestApp;

// The temporary stream closes at the end of its statement, so the full size is on disk before the
// command looks.
void write_file(const fs::path& path, const std::string& contents) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << contents;
}

// Tells a command that gave no answer from one that answered with a failure. Without an answer it
// returns null, which equals no expected size, instead of reading an empty result.
json answer_of(app_state::AppState& app, const std::string& name, json args = json::object()) {
  auto answer = call_command(app, name, std::move(args));
  EXPECT_TRUE(answer) << name;
  if (!answer) return nullptr;
  EXPECT_TRUE(answer->ok) << name << ": " << answer->value;
  return answer->value;
}

json file_size(app_state::AppState& app, const fs::path& path) { return answer_of(app, "file_size", {{"path", path.string()}}); }

class FileSizeTest : public ::testing::Test {
 protected:
  TestApp app;
};

TEST_F(FileSizeTest, FileSizeAnswersTheSizeInsideTheApplicationsFolders) {
  for (const auto& folder : {app.config_folder(), app.data_folder(), app.cache_folder()}) {
    write_file(folder / "sub" / "page.pdf", std::string(1234, 'x'));
    EXPECT_EQ(file_size(*app, folder / "sub" / "page.pdf"), json(1234)) << folder;
  }
  write_file(app.data_folder() / "empty.pdf", "");
  EXPECT_EQ(file_size(*app, app.data_folder() / "empty.pdf"), json(0));
}

TEST_F(FileSizeTest, FileSizeFollowsASymbolicLinkToItsTarget) {
  // Link and target lie in two different application folders, and both are allowed. 321 is the
  // target's length, not the link's.
  write_file(app.cache_folder() / "target.pdf", std::string(321, 'y'));
  fs::create_symlink(app.cache_folder() / "target.pdf", app.data_folder() / "link.pdf");
  EXPECT_EQ(file_size(*app, app.data_folder() / "link.pdf"), json(321));
}

TEST_F(FileSizeTest, FileSizeAnswersZeroForWhatCannotBeExamined) {
  write_file(app.root() / "elsewhere.txt", std::string(99, 'z'));
  write_file(app.data_folder() / "inside.txt", std::string(10, 'z'));
  fs::create_symlink(app.root() / "elsewhere.txt", app.data_folder() / "link-out.txt");
  fs::create_symlink(app.data_folder() / "gone.txt", app.data_folder() / "dangling.txt");
  // Joined as text, not as a path, so the folder's full name is a prefix of its sibling's. A plain
  // prefix comparison would wrongly let it in.
  const fs::path sibling = app.data_folder().string() + "-sibling";
  write_file(sibling / "inside.txt", std::string(10, 'z'));
  const fs::path paths[] = {
      app.data_folder() / "missing.pdf",                         // does not exist
      app.data_folder() / "dangling.txt",                        // a link to nothing
      app.root() / "elsewhere.txt",                              // outside the application's folders
      app.data_folder() / ".." / ".." / "elsewhere.txt",         // climbs out of them
      app.data_folder() / "link-out.txt",                        // a link that leads out of them
      "/etc/passwd",                                             //
      sibling / "inside.txt",                                    // a sibling whose name merely begins alike
      "",                                                        //
  };
  for (const auto& path : paths) EXPECT_EQ(file_size(*app, path), json(0)) << path;
}

TEST_F(FileSizeTest, FileSizeAnswersForAPickedPath) {
  write_file(app.root() / "picked" / "statement.pdf", std::string(4567, 'p'));
  // The file exists with 4567 bytes, so this 0 comes from the missing pick alone.
  EXPECT_EQ(file_size(*app, app.root() / "picked" / "statement.pdf"), json(0));
  app->picked_paths.add(app.root() / "picked" / "statement.pdf");
  EXPECT_EQ(file_size(*app, app.root() / "picked" / "statement.pdf"), json(4567));
  // A pick covers other spellings of the same path, here one with a "." step.
  EXPECT_EQ(file_size(*app, app.root() / "picked" / "." / "statement.pdf"), json(4567));
}

}  // namespace
}  // namespace file_size_test
