/*
 * Runs the two write commands by name through call_command against real files in the test app's
 * folder. A test registers a path in app->picked_paths, writes to it and then checks the answer
 * together with the disk: bytes, folder entries, links or permissions. Registering has to come
 * before the write, since an unregistered path is refused even when its extension is right.
 * Refusals and system failures are checked by comparing the folder's listing before and after.
 */
#include "picked/user_files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "app_state/app_state.hpp"
#include "testing/test_app.hpp"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using testing_support::call_command;
using testing_support::TestApp;

// Spelled out again rather than shared with the commands, so a change of wording there fails a
// test here.
constexpr const char* csv_text = "Exports must be saved as .csv files.";
constexpr const char* ach_text = "ACH files must be saved as .ach or .txt files.";
constexpr const char* refusal = "Choose the file again (Wendrosil only opens and saves files you pick or drop on it).";

std::string read_file(const fs::path& path) {
  // Binary mode keeps line endings as written. A file that can't be opened reads as empty text, so
  // an empty result alone doesn't prove the file exists.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every entry of the folder, so a test can see that a refusal left nothing behind.
std::set<std::string> listing(const fs::path& folder) {
  // Holds names only: changed contents don't show here and need read_file as well.
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) names.insert(entry.path().string());
  return names;
}

class WriteUserFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { folder = fs::canonical(app.root()); }

  // The default contents serve calls where only the answer matters. A missing answer fails the
  // test and comes back as a failed Answer, so the caller can go on.
  app_state::Answer write(const std::string& command, const std::string& path, const std::string& contents = "a,b\r\n") {
    auto answer = call_command(*app, command, {{"path", path}, {"contents", contents}});
    EXPECT_TRUE(answer);
    return answer ? *answer : app_state::Answer::failure("no answer");
  }

  TestApp app;
  fs::path folder;
};

TEST_F(WriteUserFilesTest, RefusalsComeInOrderAndLeaveTheDiskAsItWas) {
  std::ofstream(folder / "kept.csv") << "old";
  struct Case {
    std::string command;
    std::string path;
    bool picked;
    const char* expected;
  };
  // The text tells which check refused. report.tsv fails both checks and must get the extension
  // text; kept.csv exists and has the right extension, yet is refused because it wasn't picked.
  const Case cases[] = {
      {"write_csv_file", "report.txt", true, csv_text},          // wrong extension, even when picked
      {"write_csv_file", "report.csv.bak", true, csv_text},
      {"write_csv_file", "csv", true, csv_text},                 // fewer than four characters
      {"write_csv_file", "", true, csv_text},
      {"write_csv_file", "report.tsv", false, csv_text},         // the extension is checked first
      {"write_csv_file", "report.csv", false, refusal},
      {"write_csv_file", "kept.csv", false, refusal},
      {"write_payment_file", "batch.ach.bak", true, ach_text},
      {"write_payment_file", "batch.csv", true, ach_text},
      {"write_payment_file", "batch.ach", false, refusal},
      {"write_payment_file", "key.txt", false, refusal},
  };
  auto before = listing(folder);
  for (const auto& c : cases) {
    // Joining an empty name would give the folder's own path with a final slash, so the empty path
    // is passed as it is.
    std::string path = c.path.empty() ? "" : (folder / c.path).string();
    // Picks add up over the loop in one app, so a row that expects the picked-path refusal must
    // not reuse a path picked by an earlier row.
    if (c.picked) app->picked_paths.add(path);
    auto answer = write(c.command, path);
    EXPECT_FALSE(answer.ok) << c.command << " " << c.path;
    EXPECT_EQ(answer.value, json(c.expected)) << c.command << " " << c.path;
  }
  EXPECT_EQ(listing(folder), before);
  EXPECT_EQ(read_file(folder / "kept.csv"), "old");
}

TEST_F(WriteUserFilesTest, WritesThePickedFileByteForByteWhateverTheCaseOfItsExtension) {
  struct Case {
    std::string command;
    std::string name;
    std::string contents;
  };
  // The writer looks only at the end of the path, so a bare ".csv" passes here although the save
  // panel's rule sees no extension in it. The euro sign's literal is split before the 5 because a
  // hex escape takes in every hex digit that follows.
  const Case cases[] = {
      {"write_csv_file", "REPORT.CSV", "Date,Amount\r\n2024-01-31,\"1,200.00\"\r\n"},
      {"write_csv_file", ".csv", "only a dot name"},
      {"write_csv_file", "R\xc3\xa9sum\xc3\xa9.Csv", "Caf\xc3\xa9,\xe2\x82\xac" "5"},  // no BOM, no final newline
      {"write_payment_file", "batch.ACH", "101 091000019 1234567890\n"},
      {"write_payment_file", "Books recovery key.Txt", "ABCD-EFGH"},
      {"write_payment_file", "empty.txt", ""},
  };
  for (const auto& c : cases) {
    fs::path path = folder / c.name;
    app->picked_paths.add_save_target(path.string());
    auto answer = write(c.command, path.string(), c.contents);
    ASSERT_TRUE(answer.ok) << c.name << ": " << answer.value;
    EXPECT_EQ(answer.value, json(nullptr));
    EXPECT_EQ(read_file(path), c.contents) << c.name;
  }
}

TEST_F(WriteUserFilesTest, ReplacesAnExistingFileWholly) {
  fs::path path = folder / "export.csv";
  // Far longer than either replacement, so any old bytes left after the new text would show.
  std::ofstream(path) << std::string(5000, 'x');
  app->picked_paths.add(path.string());
  ASSERT_TRUE(write("write_csv_file", path.string(), "short").ok);
  EXPECT_EQ(read_file(path), "short");
  ASSERT_TRUE(write("write_csv_file", path.string(), "").ok);
  // Asks for the size because read_file gives the same empty text for a missing file; file_size
  // throws for one.
  EXPECT_EQ(fs::file_size(path), 0u);
}

TEST_F(WriteUserFilesTest, AcceptsOtherSpellingsOfAPickedPath) {
  fs::create_directory(folder / "real");
  fs::create_directory_symlink(folder / "real", folder / "link");
  // Picked through the link before it existed, then written under other spellings.
  app->picked_paths.add_save_target((folder / "link" / "out.csv").string());
  ASSERT_TRUE(write("write_csv_file", (folder / "link" / "out.csv").string(), "1").ok);
  // This spelling was never picked itself; it is accepted because it leads to the same file as the
  // picked one.
  ASSERT_TRUE(write("write_csv_file", (folder / "real" / "out.csv").string(), "2").ok);
  // fs::relative resolves links and ".." before comparing, so the command receives a path to
  // real/out.csv counted from the working directory.
  ASSERT_TRUE(write("write_csv_file", fs::relative(folder / "real" / ".." / "link" / "out.csv").string(), "3").ok);
  EXPECT_EQ(read_file(folder / "real" / "out.csv"), "3");
  EXPECT_TRUE(fs::is_symlink(folder / "link"));
}

TEST_F(WriteUserFilesTest, WritesThroughALinkToAFileAndKeepsTheLink) {
  std::ofstream(folder / "target.csv") << "old";
  fs::create_symlink(folder / "target.csv", folder / "shortcut.csv");
  app->picked_paths.add((folder / "shortcut.csv").string());
  // The write ends in a rename, which would replace the link itself with a plain file; the link is
  // therefore resolved to target.csv first.
  ASSERT_TRUE(write("write_csv_file", (folder / "shortcut.csv").string(), "new").ok);
  EXPECT_TRUE(fs::is_symlink(folder / "shortcut.csv"));
  EXPECT_EQ(read_file(folder / "target.csv"), "new");
}

TEST_F(WriteUserFilesTest, ASystemFailureIsReportedAndLeavesNothingBehind) {
  std::ofstream(folder / "plain.txt") << "a file, not a folder";
  fs::create_directory(folder / "folder.csv");
  // Both targets end in .csv and are picked, so they pass the two checks and fail only in the
  // write. In the second case the temporary file may already exist when the rename fails, and it
  // must be gone afterwards.
  const fs::path targets[] = {
      folder / "plain.txt" / "export.csv",  // the temporary file can't be made
      folder / "folder.csv",                // the temporary file can't replace a folder
  };
  for (const auto& target : targets) {
    app->picked_paths.add(target.string());
    // Taken anew for each target, so each comparison covers one write only.
    auto before = listing(folder);
    auto answer = write("write_csv_file", target.string(), "new");
    EXPECT_FALSE(answer.ok) << target;
    // The wording comes from the system, so only a non-empty text is required.
    EXPECT_TRUE(answer.value.is_string() && !answer.value.get<std::string>().empty()) << target;
    EXPECT_EQ(listing(folder), before) << target;
  }
  EXPECT_TRUE(fs::is_directory(folder / "folder.csv"));
}

// Payment files and the recovery key are for their owner's eyes only; CSV
// exports get the usual mode.
TEST_F(WriteUserFilesTest, PaymentFilesAreReadableByTheirOwnerOnly) {
  ::umask(022);
  // The umask is fixed so that the modes don't depend on who runs the test: 0666 loses the group
  // and other write bits and becomes 0644, while 0600 has none of them and stays as it is.
  struct Case {
    const char* command;
    const char* name;
    fs::perms expected;
  } cases[] = {
      {"write_payment_file", "batch.ach", fs::perms::owner_read | fs::perms::owner_write},
      {"write_payment_file", "Acme recovery key.txt", fs::perms::owner_read | fs::perms::owner_write},
      {"write_csv_file", "export.csv",
       fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read},
  };
  for (const auto& c : cases) {
    auto path = folder / c.name;
    app->picked_paths.add(path.string());
    ASSERT_TRUE(write(c.command, path.string(), "secret").ok) << c.name;
    EXPECT_EQ(fs::status(path).permissions(), c.expected) << c.name;
  }
}

}  // namespace
