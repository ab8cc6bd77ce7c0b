// Encrypting the open company's file through the command: its refusals, the
// file reopened encrypted, the view copies removed and this company's plain
// backups encrypted, including backups a cut-off run left plain.
#include "company/encrypt.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "app_state/app_state.hpp"
#include "cipher/conversion.hpp"
#include "cipher/header.hpp"
#include "cipher/keys.hpp"
#include "company/backups.hpp"
#include "company/open.hpp"
#include "company/protection_role.hpp"
#include "file_vfs/file_vfs.hpp"
#include "testing/company_fixture.hpp"
#include "testing/open_company_test.hpp"

namespace encrypt_test {

namespace fs = std::filesystem;
using Kind = cipher::HeaderRead::Kind;

// Gives the same key on every call, so protect, unlock_here and the hook that opens the encrypted
// copy agree without sharing a stored value. Neighbouring bytes differ: byte 3 is 0x11 * 3 + 3 =
// 54, byte 8 is 0x11 * 1 + 8 = 25.
cipher::Key books_key() {
  cipher::Key key;
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(0x11 * (i % 7) + i);
  return key;
}

std::string bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

Kind kind_of(const fs::path& path) { return cipher::read_company_header(path).kind; }

// Opens a plain company with two payees and leaves protecting and unlocking to the tests, since
// the refusals depend on which of the two has happened. What protect and unlock_here use by
// default matches, so calling both meets the key checks of encrypt_company_file.
class EncryptCompanyFile : public testing_support::OpenCompanyTest {
 protected:
  void SetUp() override {
    open_company_at(app.root() / "Books" / "Books.wendrosil");
    exec("INSERT INTO payees (name) VALUES ('Ann'), ('Bob')");
    folder = *company::backups_folder(*app, company_path);
  }

  // The protection as secure_enable would leave it, without its derivations.
  void protect() {
    // Encryption copies these holders into the file's header, which is why a later test expects
    // two of them with "recovery" second. The command compares the key with key_check and never
    // unwraps a holder, so the wrapped keys needn't be real.
    exec("INSERT INTO key_holders (kind, label, salt, wrapped_key) VALUES "
         "('password', NULL, 'c2FsdA==', 'd3JhcA=='), ('recovery', NULL, 'c2FsdDI=', 'd3JhcDI=')");
    exec("UPDATE company SET key_id = 'kid-books', key_check = '" + cipher::make_key_check(books_key()) +
         "' WHERE id = 1");
  }
  // Key id and key can be varied separately because they are refused separately: a different id
  // counts as no key at all, while the right id with a wrong key fails the check against
  // key_check.
  void unlock_here(const std::string& key_id = "kid-books", const cipher::Key& key = books_key()) {
    app->secure_state.set(cipher::CompanyKey{key_id, key});
  }

  // Looks for the kind anywhere in the file name, so names the tests make up themselves are found
  // as well as those of backups the program made.
  std::vector<fs::path> backups_named(const std::string& kind) {
    std::vector<fs::path> found;
    for (const auto& file : company::list_backup_files(folder))
      if (file.file_name.find(kind) != std::string::npos) found.push_back(file.location);
    return found;
  }

  // A plain backup file of these books, as a cut-off run could have left it.
  fs::path plain_backup_named(const std::string& name, const std::string& plain_copy) {
    // The backups folder must exist by now and the name must be free, as copy_file throws
    // otherwise. The tests run a command that makes a backup first.
    const fs::path path = folder / name;
    fs::copy_file(plain_copy, path);
    return path;
  }

  fs::path folder;
};

// Clears one obstacle at a time, in the order the command checks them, so each expected text shows
// how far the command got.
TEST_F(EncryptCompanyFile, RefusesUntilTheBooksAreOpenForChangesProtectedAndUnlockedHere) {
  {
    testing_support::TestApp empty;
    EXPECT_EQ(testing_support::call_command(*empty, "encrypt_company_file")->value, "No company file is open.");
  }
  EXPECT_EQ(refused("encrypt_company_file"), "Protect this company first (Settings → Books → Protection).");
  protect();
  EXPECT_EQ(refused("encrypt_company_file"), "Unlock this company on this computer first.");
  unlock_here("another company's key id");
  EXPECT_EQ(refused("encrypt_company_file"), "Unlock this company on this computer first.");
  cipher::Key wrong = books_key();
  // One flipped bit (byte 3 goes from 54 to 55) under the right key id gets past the id comparison
  // and is caught by the key check.
  wrong[3] ^= 1;
  unlock_here("kid-books", wrong);
  EXPECT_EQ(refused("encrypt_company_file"),
            "This company's key doesn't match its protection. Lock it and unlock it again, then try once more.");
  unlock_here();

  // Kept to put the record back after each case, so that one case's change can't cause the next
  // one's refusal.
  const auto open = *app_state::company_snapshot(*app);
  const std::pair<std::function<void(app_state::OpenCompany&)>, std::string> views[] = {
      {[](app_state::OpenCompany& c) { c.read_only = true; },
       "Only a company that's open for changes on this computer can be encrypted."},
      {[](app_state::OpenCompany& c) { c.backup_path = "/elsewhere/Books.wendbackup"; },
       "Only a company that's open for changes on this computer can be encrypted."},
      {[](app_state::OpenCompany& c) { c.in_use_by = nlohmann::ordered_json::object(); },
       "Only a company that's open for changes on this computer can be encrypted."},
      {[](app_state::OpenCompany& c) { c.view_only = true; }, company::kOwnerOrAdminText},
  };
  for (const auto& view : views) {
    // Changes just the record in memory, not the file. The first three cases are stopped by
    // may_encrypt's own condition; view_only passes that and is refused by may_change_protection,
    // hence the different text.
    app->current_company.with([&](std::optional<app_state::OpenCompany>& current) { view.first(*current); });
    EXPECT_EQ(refused("encrypt_company_file"), view.second);
    app->current_company.set(open);
  }
  EXPECT_TRUE(backups_named("before encryption").empty()) << "no backup is made for a refusal";
  EXPECT_EQ(kind_of(company_path), Kind::Plain);
}

TEST_F(EncryptCompanyFile, EncryptsTheFileAndThisCompanysPlainBackupsAndRemovesTheViewCopies) {
  protect();
  unlock_here();
  ok("backup_now");
  // Another company's backup in the same folder, and one that can't be read.
  testing_support::TestCompany other;
  // Gives the other company a recorded change of its own. Without one its backup would be left
  // alone for having nothing to compare, and the test wouldn't show that different books are told
  // apart.
  other.exec("INSERT INTO audit_log (at, table_name, row_id, action) VALUES ('2001-01-01T00:00:00.000Z', 'payees', 1, 'insert')");
  other.pool().close();
  // Named like this company's own backups, so the file name can't be what spares it: the
  // comparison of the contents has to.
  const fs::path others = plain_backup_named("Books 2001-01-01 000000 manual.wendbackup", other.path().string());
  const fs::path damaged = folder / "Books 2002-01-01 000000 manual.wendbackup";
  // The explicit length of 16 keeps the zero byte that ends SQLite's signature. With it the file
  // is taken for a plain one and gets as far as the comparison, which fails on the filler and logs
  // the path.
  std::ofstream(damaged, std::ios::binary) << std::string("SQLite format 3\0", 16) << std::string(5000, 'x');
  fs::create_directories(app.cache_folder() / "backup view");
  fs::create_directories(app.cache_folder() / "in use view");
  std::ofstream(app.cache_folder() / "backup view" / "copy.wendrosil") << "plain copy";

  // Backups that can't be compared are reported on stderr and not in the command's answer, so the
  // log is the one place to see them.
  testing::internal::CaptureStderr();
  const auto info = ok("encrypt_company_file");
  const std::string logged = testing::internal::GetCapturedStderr();
  EXPECT_EQ(info["path"], company_path.string());
  EXPECT_EQ(info["read_only"], false);

  const auto header = cipher::read_company_header(company_path);
  ASSERT_EQ(header.kind, Kind::Header);
  EXPECT_EQ(header.unlock.key_id, "kid-books");
  ASSERT_EQ(header.unlock.holders.size(), 2u);
  EXPECT_EQ(header.unlock.holders[1].kind, "recovery");
  EXPECT_FALSE(header.unlock.sync);
  EXPECT_FALSE(fs::exists(cipher::plain_path(company_path)));
  EXPECT_FALSE(fs::exists(cipher::encrypting_path(company_path)));
  EXPECT_EQ(count("SELECT COUNT(*) FROM payees WHERE name IN ('Ann', 'Bob')"), 2) << "open again, encrypted";

  ASSERT_EQ(backups_named("before encryption").size(), 1u);
  // The backup made just before the conversion is plain at first and is encrypted along with the
  // older ones. A kind without files passes this loop unnoticed, which is why the count above is
  // asserted separately.
  for (const auto& kind : {"before encryption", "manual", "daily"})
    for (const auto& backup : backups_named(kind))
      if (backup != others && backup != damaged) EXPECT_EQ(kind_of(backup), Kind::Header) << backup;
  EXPECT_EQ(kind_of(others), Kind::Plain) << "another company's backup stays as it is";
  EXPECT_EQ(kind_of(damaged), Kind::Plain);
  EXPECT_NE(logged.find(damaged.string()), std::string::npos) << "a backup left plain is named: " << logged;
  for (const auto& entry : fs::directory_iterator(folder))
    EXPECT_FALSE(entry.path().string().ends_with(".plain") || entry.path().string().ends_with(".encrypting"))
        << entry.path();
  EXPECT_FALSE(fs::exists(app.cache_folder() / "backup view"));
  EXPECT_FALSE(fs::exists(app.cache_folder() / "in use view"));

  // Already encrypted: the same answer, nothing made or changed.
  const std::string file = bytes_of(company_path);
  // The second run finds the header and returns before make_backup, so the count must not grow. It
  // still goes through the plain backups, and leaves the foreign and damaged ones plain again.
  const auto backups = company::list_backup_files(folder).size();
  EXPECT_EQ(ok("encrypt_company_file"), info);
  EXPECT_EQ(bytes_of(company_path), file);
  EXPECT_EQ(company::list_backup_files(folder).size(), backups);
}

TEST_F(EncryptCompanyFile, ACopyThatFailsItsCheckLeavesTheCompanyOpenFromItsPlainFile) {
  protect();
  unlock_here();
  // Changes the encrypted copy between its export and its check: with Bob deleted it has one payee
  // against the original's two, so the check must name that table.
  cipher::set_conversion_step_hook([&](std::string_view step) {
    if (step != "exported") return;
    auto copy = db::connect(file_vfs::keyed_connect_options(cipher::encrypting_path(company_path), books_key().bytes()));
    ASSERT_TRUE(copy);
    ASSERT_TRUE(copy->exec("DELETE FROM payees WHERE name = 'Bob'"));
  });
  const std::string answer = refused("encrypt_company_file");
  // The hook refers to this test's fixture, so it must be gone before the fixture is, or a later
  // conversion would call into a destroyed object.
  cipher::set_conversion_step_hook({});
  EXPECT_EQ(answer, "The encrypted copy didn't match the original (payees).");
  EXPECT_EQ(kind_of(company_path), Kind::Plain);
  EXPECT_FALSE(fs::exists(cipher::encrypting_path(company_path)));
  // The command reopens the company before it returns the conversion's failure, so the books can
  // be queried here without opening them again.
  EXPECT_EQ(count("SELECT COUNT(*) FROM payees WHERE name = 'Bob'"), 1) << "open again from the plain file";
  EXPECT_EQ(backups_named("before encryption").size(), 1u) << "the backup made first stays";
}

TEST_F(EncryptCompanyFile, BackupsACutOffRunLeftPlainAreListedAgainAndEncryptedNextTime) {
  protect();
  unlock_here();
  const fs::path plain_copy = app.root() / "plain copy";
  // Has to be copied before the command runs, because afterwards the company's path holds the
  // encrypted file and no plain copy could be taken from it.
  fs::copy_file(company_path, plain_copy);
  ok("encrypt_company_file");
  ASSERT_EQ(kind_of(company_path), Kind::Header);

  // One run was cut off before it came to this backup; another between the
  // renames of this one, leaving it only as "….plain".
  const fs::path skipped = plain_backup_named("Books 2003-01-01 000000 manual.wendbackup", plain_copy.string());
  const fs::path moved_aside = folder / "Books 2003-02-01 000000 manual.wendbackup";
  // Nothing exists under the backup's own name at this point, just the file with ".plain" added.
  plain_backup_named(moved_aside.filename().string() + ".plain", plain_copy.string());

  // Listing alone must bring the backup back under its own name, still plain; the next encryption
  // then finds it like any other.
  auto listed = ok("list_backups");
  std::set<std::string> names;
  for (const auto& entry : listed) names.insert(entry["file_name"].get<std::string>());
  EXPECT_TRUE(names.count(moved_aside.filename().string())) << listed.dump();
  EXPECT_EQ(kind_of(moved_aside), Kind::Plain);

  // The company file already has its header, so this run takes the short path that converts
  // remaining backups, using the key still held from unlock_here.
  const auto info = ok("encrypt_company_file");
  EXPECT_EQ(info["path"], company_path.string());
  EXPECT_EQ(kind_of(skipped), Kind::Header);
  EXPECT_EQ(kind_of(moved_aside), Kind::Header);
  EXPECT_FALSE(fs::exists(cipher::plain_path(moved_aside)));
}

}  // namespace encrypt_test
