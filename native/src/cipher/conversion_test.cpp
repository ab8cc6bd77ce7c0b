// Whole-file encryption of real company files: the swap, the checks that
// refuse a copy that differs from the original, and the repair of a
// conversion cut off at each point.
#include "cipher/conversion.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "file_vfs/file_vfs.hpp"
#include "testing/company_fixture.hpp"
#include "testing/temp_home.hpp"

namespace conversion_test {

namespace fs = std::filesystem;
using Kind = cipher::HeaderRead::Kind;

// Gives the same bytes on each call (0x40, 0x41, 0x42 and on), so convert() and open_keyed() agree
// on the key without handing it to each other.
cipher::Key test_key() {
  cipher::Key key;
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(0x40 + i);
  return key;
}

// The check is computed from the key passed in, while the single password holder carries fixed
// texts: the tests open files with the key itself and don't unwrap it from a holder.
cipher::Unlock test_unlock(const cipher::Key& key) {
  return {"kid-conversion", cipher::make_key_check(key), {{"password", std::nullopt, "c2FsdA==", "d3JhcA=="}}, {}};
}

// Reads in binary mode so the result can be compared byte for byte; a file that can't be opened
// gives an empty string.
std::string file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A cut-off conversion, as a test stages it: thrown from a step and caught
// around the call.
struct Cut {};

// Runs the conversion with `at_step` called at every step it completes.
lib::Status convert(const fs::path& path, const std::function<void(std::string_view)>& at_step = {}) {
  // The hook is set apart from the call it watches, so it has to be cleared again below. Because
  // Cut is caught here, the clearing is reached after a staged cut too, and a hook holding
  // references to a test's locals doesn't outlast them.
  cipher::set_conversion_step_hook(at_step);
  lib::Status done;
  try {
    done = cipher::encrypt_file_in_place(path, test_key(), test_unlock(test_key()));
  } catch (const Cut&) {
    // A staged cut comes back as a failed status, so a test asserts on it as on a refusal, and the
    // steps after the throw haven't run.
    done = lib::fail("cut");
  }
  cipher::set_conversion_step_hook({});
  return done;
}

db::Connection open_keyed(const fs::path& path) {
  auto connection = db::connect(file_vfs::keyed_connect_options(path, test_key().bytes()));
  EXPECT_TRUE(connection) << connection.error();
  return std::move(*connection);
}

// The value comes back as JSON text, so a string keeps its quotes ("\"Ann,Bob\"") while a number
// doesn't ("2"). A failed query is recorded as a test failure and gives an empty string.
std::string text_of(db::Connection& connection, const std::string& sql) {
  auto value = connection.query_value(sql);
  EXPECT_TRUE(value) << sql << ": " << value.error();
  return value ? value->dump() : "";
}

// A company file with rows, a table whose name holds a double quote, a table
// with two identical rows, and a user_version.
class Conversion : public ::testing::Test {
 protected:
  void SetUp() override {
    company.exec(
        "INSERT INTO payees (name) VALUES ('Ann'), ('Bob');"
        "CREATE TABLE \"we\"\"ird\" (a TEXT);"
        "INSERT INTO \"we\"\"ird\" VALUES ('x'), ('y');"
        "CREATE TABLE twins (a INTEGER);"
        "INSERT INTO twins VALUES (1), (1);"
        "PRAGMA user_version = 77;");
    // The pool is closed before the bytes are read, so its connections don't hold the file open
    // while it is recorded and converted.
    company.pool().close();
    path = company.path();
    original = file_bytes(path);
  }

  // Changes the encrypted copy once it is written, before it is checked.
  std::function<void(std::string_view)> change_copy(const std::string& sql) {
    // The hook holds its own copy of the SQL and acts only at "exported", the last step before
    // "checked". Its connection ends with the call, before the conversion goes on to compare.
    return [this, sql](std::string_view step) {
      if (step != "exported") return;
      auto copy = open_keyed(cipher::encrypting_path(path));
      ASSERT_TRUE(copy.exec(sql));
    };
  }

  // Comparing bytes rather than rows also catches a file that was rewritten with the same
  // contents. Neither working file may be left beside it.
  void expect_untouched() {
    EXPECT_EQ(file_bytes(path), original) << "the company file is as it was";
    EXPECT_FALSE(fs::exists(cipher::encrypting_path(path)));
    EXPECT_FALSE(fs::exists(cipher::plain_path(path)));
  }

  testing_support::TestCompany company;
  fs::path path;
  std::string original;
};

TEST_F(Conversion, SwapsInAnEncryptedFileWithTheSameRowsAndKeepsThePlainOneAside) {
  // Leftovers of an earlier run are cleared first.
  std::ofstream(cipher::encrypting_path(path)) << "stale copy";
  // SQLite takes a file with this name for the rollback journal of the database beside it, so an
  // old one mustn't be there when the new copy is opened.
  std::ofstream(fs::path(cipher::encrypting_path(path).string() + "-journal")) << "stale journal";
  std::ofstream(cipher::plain_path(path)) << "stale plain";
  std::vector<std::string> steps;
  ASSERT_TRUE(convert(path, [&](std::string_view step) { steps.emplace_back(step); }));
  // The whole list is compared, so a missing, extra or reordered step fails. The other tests act
  // at these names: a renamed step has to be renamed there too, or their hooks no longer fire.
  EXPECT_EQ(steps, (std::vector<std::string>{"header written", "exported", "checked", "copy synced",
                                             "plain moved aside", "encrypted in place"}));

  const auto header = cipher::read_company_header(path);
  ASSERT_EQ(header.kind, Kind::Header);
  EXPECT_EQ(header.unlock.key_id, "kid-conversion");
  EXPECT_EQ(file_bytes(cipher::plain_path(path)), original);
  EXPECT_FALSE(fs::exists(cipher::encrypting_path(path)));
  EXPECT_FALSE(fs::exists(fs::path(cipher::encrypting_path(path).string() + "-journal")));

  auto encrypted = open_keyed(path);
  EXPECT_EQ(text_of(encrypted, "SELECT group_concat(name) FROM payees WHERE name IN ('Ann', 'Bob')"), "\"Ann,Bob\"");
  EXPECT_EQ(text_of(encrypted, "SELECT COUNT(*) FROM twins"), "2");
  EXPECT_EQ(text_of(encrypted, "PRAGMA user_version"), "77");
  encrypted.close();
  db::ConnectOptions plain;
  plain.path = path;
  // Connecting without the key succeeds because SQLite reads the file only when a query needs it;
  // the refusal shows at the first query.
  auto without_key = db::connect(plain);
  ASSERT_TRUE(without_key);
  auto refused = without_key->query_value("SELECT COUNT(*) FROM sqlite_master");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("file is not a database"), std::string::npos) << refused.error();

  cipher::remove_plain_leftover(path);
  EXPECT_FALSE(fs::exists(cipher::plain_path(path)));
  // The file now starts with the encrypted header, so a second conversion must be refused rather
  // than encrypt it twice.
  auto again = convert(path);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), path.string() + " isn't a plain company file.");
}

TEST_F(Conversion, ACopyThatDiffersFromTheOriginalIsRefusedWithWhatDiffered) {
  // Each change touches one thing the check has to compare. The payees case keeps the row count
  // and alters a value, so counting alone wouldn't find it. In twins, two rows of 1 become one:
  // EXCEPT finds no difference either way, and only the count, 2 against 1, does.
  struct Case {
    std::string change;
    std::string label;
  } cases[] = {
      {"DELETE FROM \"we\"\"ird\" WHERE a = 'y'", "we\"ird"},
      {"DELETE FROM twins WHERE rowid = 2", "twins"},  // the same rows by EXCEPT, one row fewer
      {"UPDATE payees SET name = 'Eve' WHERE name = 'Bob'", "payees"},
      {"PRAGMA user_version = 78", "user_version"},
      {"PRAGMA application_id = 5", "application_id"},
      {"CREATE TABLE extra (a)", "tables"},
  };
  // The cases share one company file, which works because each refusal has to leave it as it was
  // before the next begins.
  for (const auto& c : cases) {
    auto refused = convert(path, change_copy(c.change));
    ASSERT_FALSE(refused) << c.change;
    EXPECT_EQ(refused.error(), "The encrypted copy didn't match the original (" + c.label + ").");
    expect_untouched();
  }
}

TEST_F(Conversion, ACutBeforeTheSecondRenameIsUndoneAndOneAfterItIsFinished) {
  // The rounds run on the same file, so each one also relies on the repair before it. At "plain
  // moved aside" the company file's own name is free, and recovery has to move the plain file
  // back.
  for (const char* cut_at : {"header written", "exported", "checked", "copy synced", "plain moved aside"}) {
    auto cut = convert(path, [&](std::string_view step) {
      if (step == cut_at) throw Cut{};
    });
    ASSERT_FALSE(cut);
    cipher::recover_conversion(path);
    // Removing the leftover right after the repair shows that the plain file is back under its own
    // name by then; otherwise the only original would be deleted here.
    cipher::remove_plain_leftover(path);
    expect_untouched();
  }
  auto cut = convert(path, [](std::string_view step) {
    if (step == "encrypted in place") throw Cut{};
  });
  ASSERT_FALSE(cut);
  cipher::recover_conversion(path);
  EXPECT_TRUE(fs::exists(cipher::plain_path(path))) << "kept until the encrypted file has opened";
  auto encrypted = open_keyed(path);
  EXPECT_EQ(text_of(encrypted, "SELECT COUNT(*) FROM \"we\"\"ird\""), "2");
  cipher::remove_plain_leftover(path);
  EXPECT_FALSE(fs::exists(cipher::plain_path(path)));
}

TEST_F(Conversion, ASecondRenameThatFailsPutsThePlainFileBack) {
  auto failed = convert(path, [&](std::string_view step) {
    // With the copy gone, the second rename has no source and fails after the first has succeeded.
    // No recovery is called in this test, so the conversion itself has to undo the first rename.
    if (step == "plain moved aside") fs::remove(cipher::encrypting_path(path));
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "Couldn't replace " + path.string() + ": No such file or directory");
  expect_untouched();
}

TEST(ConversionOfEmptyBooks, TablesWithoutRowsConvert) {
  const fs::path folder = testing_support::make_temp_dir("empty-books");
  const fs::path path = folder / "empty.wendrosil";
  {
    // The block closes the connection before the file is converted.
    db::ConnectOptions options;
    options.path = path;
    options.create_if_missing = true;
    auto connection = db::connect(options);
    ASSERT_TRUE(connection);
    ASSERT_TRUE(connection->exec("CREATE TABLE a (x); CREATE TABLE b (y PRIMARY KEY) WITHOUT ROWID;"));
  }
  ASSERT_TRUE(convert(path));
  auto encrypted = open_keyed(path);
  EXPECT_EQ(text_of(encrypted, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"), "2");
}

TEST(ConversionLeftovers, ABackupsFolderIsRepairedFileByFile) {
  const fs::path folder = testing_support::make_temp_dir("backup-leftovers");
  // The length 16 is given because the text holds a zero byte, at which a plain C string would
  // end.
  const std::string plain_bytes = std::string("SQLite format 3\0", 16) + "rest of a plain file";
  // Cut between the renames: only the plain file is left.
  std::ofstream(folder / "A.wendbackup.plain", std::ios::binary) << plain_bytes;
  // Finished: the encrypted file and its plain original.
  ASSERT_TRUE(cipher::write_company_header(folder / "B.wendbackup", test_unlock(test_key())));
  std::ofstream(folder / "B.wendbackup.plain", std::ios::binary) << plain_bytes;
  // Cut before the renames: the plain file and a half-written copy.
  std::ofstream(folder / "C.wendbackup", std::ios::binary) << plain_bytes;
  std::ofstream(folder / "C.wendbackup.encrypting") << "half";
  std::ofstream(folder / "C.wendbackup.encrypting-journal") << "journal";
  // Nothing to do with a conversion.
  std::ofstream(folder / "notes.txt") << "keep";

  cipher::recover_conversions_in_folder(folder);
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  // Seven files become four: A gets its name back, B loses its plain original, and C loses the
  // copy and its journal. The exact set also shows that notes.txt stays.
  EXPECT_EQ(names, (std::set<std::string>{"A.wendbackup", "B.wendbackup", "C.wendbackup", "notes.txt"}));
  EXPECT_EQ(file_bytes(folder / "A.wendbackup"), plain_bytes);
}

}  // namespace conversion_test
