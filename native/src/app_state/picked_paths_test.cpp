/*
 * Checks which spellings of a path the registry accepts, using real files and a folder link, since
 * the answer depends on what the system can resolve. A lookup tries the resolved path first and
 * then the path as given, both in comparable form. The tests therefore differ mainly in whether
 * the file exists when it is registered and when it is looked up.
 */
#include "app_state/picked_paths.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testing/temp_home.hpp"

namespace picked_paths_test {
namespace {

namespace fs = std::filesystem;

void write_file(const fs::path& path, const std::string& contents = "x") { std::ofstream(path) << contents; }

class PickedPathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Made canonical at once because the temporary folder may itself lie behind a link, and the
    // tests treat paths under "real" as fully resolved.
    folder = fs::canonical(testing_support::make_temp_dir("picked"));
    fs::create_directory(folder / "real");
    fs::create_directory_symlink(folder / "real", folder / "link");
    write_file(folder / "real" / "statement.csv");
  }
  void TearDown() override { fs::remove_all(folder); }

  fs::path folder;
  app_state::PickedPaths registry;
};

TEST_F(PickedPathsTest, NothingIsPickedBeforeTheFirstRegistration) {
  for (const auto& path : {folder / "real" / "statement.csv", fs::path("/etc/passwd"), fs::path("/"), fs::path("")})
    EXPECT_FALSE(registry.contains(path)) << path;
}

TEST_F(PickedPathsTest, APathIsFoundUnderEverySpellingOfItsFile) {
  registry.add(folder / "link" / "statement.csv");  // picked through the link
  // The registry holds only the resolved "real/statement.csv"; every spelling here resolves to it,
  // including the one relative to the working folder.
  const fs::path spellings[] = {
      folder / "link" / "statement.csv",
      folder / "real" / "statement.csv",
      folder / "real" / ".." / "link" / "." / "statement.csv",
      fs::relative(folder / "real" / "statement.csv"),  // relative to the working folder
      (folder / "real").string() + "//statement.csv",
  };
  for (const auto& path : spellings) EXPECT_TRUE(registry.contains(path)) << path;

  // The last entry can't be resolved, as a file has no "..", and its comparable form keeps the
  // "..", so it matches neither the file nor its folder.
  const fs::path others[] = {
      folder / "real" / "Statement.csv",  // case matters
      folder / "real" / "statement.csv.bak",
      folder / "real",
      folder / "real" / "statement.csv" / "..",
  };
  for (const auto& path : others) EXPECT_FALSE(registry.contains(path)) << path;
}

TEST_F(PickedPathsTest, APathWithoutACanonicalFormIsKeptAsGivenAndComparedByComponents) {
  // The folder "gone" doesn't exist, so resolving fails both here and at lookup, leaving only the
  // comparable form to match on.
  const std::string missing = (folder / "gone" / "report.csv").string();
  registry.add(missing);
  const std::string same[] = {missing, (folder / "gone").string() + "//report.csv", (folder / "gone" / "." / "report.csv").string(),
                              missing + "/"};
  for (const auto& path : same) EXPECT_TRUE(registry.contains(path)) << path;
  // ".." isn't resolved for a path the system can't resolve: it names another file.
  EXPECT_FALSE(registry.contains((folder / "gone" / "x" / ".." / "report.csv").string()));
}

TEST_F(PickedPathsTest, ANulByteNeverStandsForTheShorterPath) {
  // Resolving "statement.csv\0.evil" would resolve "statement.csv".
  std::string with_nul = (folder / "real" / "statement.csv").string() + std::string("\0.evil", 6);
  // Stored whole, NUL included, because canonical_or_given returns such a path unresolved. The
  // explicit length 6 above keeps the NUL and the five characters after it.
  registry.add(with_nul);
  EXPECT_FALSE(registry.contains(folder / "real" / "statement.csv"));
  EXPECT_TRUE(registry.contains(with_nul));
}

TEST_F(PickedPathsTest, AWrittenSaveTargetIsFoundUnderItsCanonicalForm) {
  const fs::path target = folder / "link" / "export.csv";  // chosen through the link, not written yet
  // Registers two forms: "link/export.csv" as given, and "real/export.csv" from the resolved
  // folder plus the name. The last check below depends on the second.
  registry.add_save_target(target);
  EXPECT_TRUE(registry.contains(target));
  write_file(target);
  EXPECT_TRUE(registry.contains(target));
  EXPECT_TRUE(registry.contains(folder / "real" / "export.csv"));

  // With plain add() only the path as given is known, so once written the
  // file isn't found under its resolved form.
  app_state::PickedPaths plain;
  plain.add(folder / "link" / "other.csv");
  write_file(folder / "link" / "other.csv");
  // Now that the file exists it resolves to "real/other.csv", which isn't registered, so only the
  // fallback to the path as given finds it.
  EXPECT_TRUE(plain.contains(folder / "link" / "other.csv"));
  EXPECT_FALSE(plain.contains(folder / "real" / "other.csv"));
}

TEST_F(PickedPathsTest, ADropRegistersEveryPath) {
  // One path resolves and one doesn't, so a single drop stores a canonical form beside one kept as
  // given.
  registry.add_all({(folder / "real" / "statement.csv").string(), (folder / "missing.pdf").string()});
  EXPECT_TRUE(registry.contains(folder / "link" / "statement.csv"));
  EXPECT_TRUE(registry.contains(folder / "missing.pdf"));
}

}  // namespace
}  // namespace picked_paths_test
