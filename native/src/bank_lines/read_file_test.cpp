// Reading a picked statement file: which names are statements, the order of
// the refusals, the size limit on the bytes read and the text of bytes that
// are not UTF-8.
#include "bank_lines/read_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "lib/app.hpp"
#include "testing/test_app.hpp"

namespace bank_lines {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

constexpr const char* kNotPicked = "Choose the file again (Wendrosil only opens and saves files you pick or drop on it).";

class ReadBankFile : public ::testing::Test {
 protected:
  // Writes the file and, unless told not to, registers it as picked.
  std::string file(const std::string& name, const std::string& bytes, bool picked = true) {
    const fs::path path = app.root() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    if (picked) app->picked_paths.add(path.string());
    return path.string();
  }

  lib::Answer read(const std::string& path) {
    auto answer = testing_support::call_command(*app, "read_bank_file", {{"path", path}});
    return answer ? *answer : lib::Answer::failure("no answer");
  }

  testing_support::TestApp app;
};

TEST(StatementExtension, TakesTheLastDotAndAnyCase) {
  struct Case {
    const char* name;
    std::optional<std::string> extension;
  } cases[] = {
      {"Statement.CSV", "csv"}, {"data.TXT", "txt"},  {"a.b.Qfx", "qfx"}, {"x.xlsx", "xlsx"},
      {".csv", std::nullopt},   {"statement", std::nullopt}, {"statement.pdf", std::nullopt},
      {"statement.csv.", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(statement_extension(c.name), c.extension) << c.name;
}

TEST_F(ReadBankFile, RefusesInOrderExtensionPickedReadSize) {
  // A wrong extension is reported even for a path that was never picked.
  EXPECT_EQ(read(file("statement.pdf", "%PDF", false)).value, kNotAStatementText);
  EXPECT_EQ(read(file("unpicked.csv", "a,b", false)).value, kNotPicked);

  const std::string gone = file("gone.ofx", "x");
  fs::remove(gone);
  EXPECT_EQ(read(gone).value, "Couldn't read that file: No such file or directory");
  fs::create_directory(app.root() / "folder.csv");
  app->picked_paths.add((app.root() / "folder.csv").string());
  EXPECT_EQ(read((app.root() / "folder.csv").string()).value, "Couldn't read that file: Is a directory");

  const std::string exact(kMaxStatementBytes, 'a');
  auto whole = read(file("exact.csv", exact));
  ASSERT_TRUE(whole.ok);
  EXPECT_EQ(whole.value.get<std::string>().size(), kMaxStatementBytes);
  EXPECT_EQ(read(file("over.csv", exact + "b")).value, "That file is larger than 20 MB.");
  EXPECT_EQ(read(file("over.xlsx", exact + "b")).value, "That file is larger than 20 MB.");
  EXPECT_EQ(read(file("book.xlsx", "PK")).value, "This isn't available yet.");
}

TEST_F(ReadBankFile, BytesThatAreNotUtf8BecomeReplacementMarks) {
  auto answer = read(file("latin1.CSV", "Caf\xE9,-3.50\r\n\xEF\xBB\xBFok"));
  ASSERT_TRUE(answer.ok);
  EXPECT_EQ(answer.value, json("Caf\uFFFD,-3.50\r\n\uFEFFok"));
}

}  // namespace
}  // namespace bank_lines
