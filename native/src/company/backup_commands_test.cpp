/*
 * Runs the backup commands by name on real company files in temporary folders, and calls
 * compare_backup and is_backup_of directly on files prepared for each relation. Payee rows act as
 * markers: one is added before or after a backup, and its count after a restore tells which state
 * of the file is now open. Commands meant to succeed go through `ok`, which gives the answer's
 * value, and those meant to fail through `refused`, which gives the error text. The restore tests
 * follow the sequence of checks, safety backup, close, swap and reopen, and look at what is left
 * behind when it stops at different points.
 */
#include "company/backup_commands.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <thread>

#include "app_state/app_state.hpp"
#include "company/backups.hpp"
#include "company/backups_compare.hpp"
#include "company/connect.hpp"
#include "company/open.hpp"
#include "company/recent.hpp"
#include "testing/company_fixture.hpp"
#include "testing/open_company_test.hpp"
#include "testing/test_app.hpp"

namespace company {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using testing_support::call_command;

// An application with the company "Acme" open for changes, in a folder of its own.
class BackupsWithCompany : public testing_support::OpenCompanyTest {
 protected:
  void SetUp() override {
    open_company_at(app.root() / "Books" / "Acme" / "Acme.wendrosil");
    folder = *backups_folder(*app, company_path);
  }

  // Each payee added this way also lengthens the company's audit history by one entry, and that is
  // what the comparisons count as changes.
  void add_payee(const std::string& name) { exec("INSERT INTO payees (name) VALUES ('" + name + "')"); }
  std::int64_t payees_named(const std::string& name) {
    return count("SELECT COUNT(*) FROM payees WHERE name = '" + name + "'");
  }
  fs::path backup_now() { return fs::path(ok("backup_now").get<std::string>()); }

  // Set once for the first company. It still fits after a test opens another Acme.wendrosil,
  // because the folder goes by the file's stem and not by where the file lies.
  fs::path folder;
};

TEST(BackupsCommandsClosed, NeedAnOpenCompany) {
  testing_support::TestApp app;
  for (const char* name : {"list_backups", "backup_now"}) {
    auto answer = call_command(*app, name);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->value, app_state::kNoCompanyOpenText) << name;
  }
  // The made-up path has to be a full one, since restore_backup checks that first. Whether the
  // backup exists is looked at only after the open company has been found, so the missing company
  // decides the answer.
  auto restore = call_command(*app, "restore_backup", {{"backupPath", "/nowhere.wendbackup"}});
  EXPECT_EQ(restore->value, app_state::kNoCompanyOpenText);
}

TEST_F(BackupsWithCompany, BackupNowListsNewestFirstInTheStemsFolder) {
  const auto made = backup_now();
  EXPECT_EQ(made.parent_path(), app.data_folder() / "backups" / "Acme");
  EXPECT_TRUE(made.filename().string().ends_with(" manual.wendbackup")) << made;
  const json list = ok("list_backups");
  ASSERT_TRUE(list.is_array());
  ASSERT_GE(list.size(), 2u);  // the open's daily backup and this one
  EXPECT_EQ(list[0]["file_name"], made.filename().string());
  EXPECT_EQ(list[0]["path"], made.string());
  EXPECT_GT(list[0]["size"].get<std::uint64_t>(), 0u);
  std::vector<std::string> keys;
  // The document type keeps its keys in insertion order, so this comparison fixes the order of the
  // three keys as well as their names.
  for (const auto& [key, value] : list[0].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"path", "file_name", "size"}));
}

TEST_F(BackupsWithCompany, CompaniesOfTheSameNameKeepTheirBackupsApart) {
  // A second company file named Acme, elsewhere, shares the backups folder.
  const auto first_backups = ok("list_backups");
  ASSERT_EQ(first_backups.size(), 1u);
  const fs::path first_path = company_path;
  open_company_at(app.root() / "Elsewhere" / "Acme.wendrosil");
  exec("UPDATE company SET name = 'Second Acme' WHERE id = 1");

  // Its daily backup was made although the folder holds the first one's of today.
  // When both opens fall within one second, the second name carries " 2" before
  // the extension, as names of the same second and kind do.
  const json second_backups = ok("list_backups");
  // The shared folder holds two files by now, yet the command lists one: it leaves out backups
  // that don't belong to the open company. The plain folder listing further down counts both.
  ASSERT_EQ(second_backups.size(), 1u) << second_backups.dump();
  EXPECT_NE(second_backups[0]["path"], first_backups[0]["path"]);
  EXPECT_TRUE(std::regex_search(second_backups[0]["file_name"].get<std::string>(),
                                std::regex(" daily( [0-9]+)?\\.wendbackup$")))
      << "first company's: " << first_backups.dump() << "\nsecond company's: " << second_backups.dump();
  EXPECT_EQ(list_backup_files(folder).size(), 2u);

  // Opening the first company again on the same day must not add another daily backup, or its list
  // would no longer equal the one taken at the start.
  open_company_at(first_path);
  EXPECT_EQ(ok("list_backups"), first_backups);
}

TEST_F(BackupsWithCompany, InspectJudgesBackupsByTheirAuditHistory) {
  const auto before_changes = backup_now();
  add_payee("One");
  add_payee("Two");
  add_payee("Three");
  // Three payees were added after this backup was made, so it is behind the open company by
  // exactly three entries.
  json older = ok("inspect_backup", {{"path", before_changes.string()}});
  EXPECT_EQ(older["relation"], "older");
  EXPECT_EQ(older["changes"], 3);
  EXPECT_EQ(older["company"], "My Company");
  EXPECT_EQ(older["current_company"], "My Company");
  EXPECT_EQ(older["newer_app"], false);
  EXPECT_EQ(older["file_name"], before_changes.filename().string());
  std::vector<std::string> keys;
  for (auto it = older.begin(); it != older.end(); ++it) keys.push_back(it.key());
  // The page reads these keys; nlohmann keeps them sorted, the wire order is the serialiser's.
  EXPECT_EQ(keys.size(), 10u);

  // The new backup is made while the arguments are built, with no change between it and the
  // comparison, so both histories end at the same entry.
  json same = ok("inspect_backup", {{"path", backup_now().string()}});
  EXPECT_EQ(same["relation"], "same");
  EXPECT_EQ(same["changes"], 0);
  EXPECT_EQ(same["current_last_change_at"], same["last_change_at"]);
}

// compare_backup on files made for each relation.
TEST(BackupsCompare, RelationsAndChanges) {
  testing_support::TestCompany company;
  const fs::path scratch = testing_support::make_temp_dir();
  auto copy_of_company = [&](const std::string& name) {
    fs::copy_file(company.path(), scratch / name);
    return scratch / name;
  };
  auto add_payees = [](const fs::path& file, int payees) {
    auto connection = db::connect(testing_support::company_connect_options(file));
    ASSERT_TRUE(connection);
    for (int i = 0; i < payees; ++i)
      ASSERT_TRUE(connection->exec("INSERT INTO payees (name) VALUES ('P" + std::to_string(i) + "')"));
  };

  // These two copies start out identical. The company then gains two entries, which leaves "older"
  // two behind, while "apart" later gets an entry of its own that the company lacks.
  const fs::path older = copy_of_company("older.wendbackup");
  const fs::path apart = copy_of_company("apart.wendbackup");
  company.exec("INSERT INTO payees (name) VALUES ('After 1'); INSERT INTO payees (name) VALUES ('After 2');");
  const fs::path same = copy_of_company("same.wendbackup");
  const fs::path newer = copy_of_company("newer.wendbackup");
  // Copied after the company's two inserts and then given two more, so this file holds the
  // company's whole history plus 2 entries.
  add_payees(newer, 2);
  // Entries are told apart by their millisecond times as well.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // This entry and the company's "After 1" both follow the same last shared entry, so they can
  // look alike in everything but their time.
  add_payees(apart, 1);  // went its own way from where "older" stands

  const fs::path empty = scratch / "empty.wendbackup";
  {
    auto options = testing_support::company_connect_options(empty);
    options.create_if_missing = true;
    auto connection = db::connect(options);
    // Both tables exist but hold no rows. A history without entries compares as "empty" with 0
    // changes, and is_backup_of accepts it too.
    ASSERT_TRUE(connection->exec("CREATE TABLE company (id INTEGER PRIMARY KEY, name TEXT);"
                                 "CREATE TABLE audit_log (id INTEGER PRIMARY KEY, at TEXT, table_name TEXT, row_id INTEGER);"));
  }
  // Made by its own run of the schema scripts: another company.
  const fs::path other = scratch / "other.wendrosil";
  testing_support::migrate_new_company_file(other);

  // The last column is what is_backup_of must answer. It is needed beside the relation because
  // "apart" and "other" both compare as "other" with 0 changes, and only the first shares the
  // beginning of the company's history.
  struct Case {
    fs::path backup;
    const char* relation;
    std::int64_t changes;
    bool is_this_company;
  } cases[] = {
      {older, "older", 2, true},
      {same, "same", 0, true},
      {newer, "newer", 2, true},
      {apart, "other", 0, true},  // the same company: their histories share the beginning
      {empty, "empty", 0, true},
      {other, "other", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.backup.filename().string());
    auto summary = compare_backup(c.backup, company.pool());
    ASSERT_TRUE(summary) << summary.error();
    EXPECT_EQ(summary->relation, c.relation);
    EXPECT_EQ(summary->changes, c.changes);
    EXPECT_EQ(is_backup_of(c.backup, company.pool()), c.is_this_company);
  }

  // Without a company to compare with, the relation is "other" whatever the backup holds. The
  // backup's own details are still filled in, and the fields about the current company stay empty.
  auto alone = compare_backup(older, std::nullopt);
  ASSERT_TRUE(alone);
  EXPECT_EQ(alone->relation, "other");
  EXPECT_EQ(alone->company, "My Company");
  EXPECT_EQ(alone->file_name, "older.wendbackup");
  EXPECT_TRUE(alone->last_change_at.has_value());
  EXPECT_FALSE(alone->current_last_change_at.has_value());
}

TEST(BackupsCompare, MissingAndForeignFiles) {
  const fs::path scratch = testing_support::make_temp_dir();
  auto missing = compare_backup(scratch / "gone.wendbackup", std::nullopt);
  EXPECT_EQ(missing.error(), kBackupMissingText);
  std::ofstream(scratch / "text.wendbackup") << "not a database at all, not at all";
  EXPECT_EQ(compare_backup(scratch / "text.wendbackup", std::nullopt).error(), kNotBackupText);
  {
    auto options = testing_support::company_connect_options(scratch / "plain.wendbackup");
    options.create_if_missing = true;
    auto connection = db::connect(options);
    // A sound SQLite database, but without a company table, so it gets the same refusal as the
    // text file above.
    ASSERT_TRUE(connection->exec("CREATE TABLE t (x)"));
  }
  EXPECT_EQ(compare_backup(scratch / "plain.wendbackup", std::nullopt).error(), kNotBackupText);
  // A company file without its company row still describes itself.
  {
    auto options = testing_support::company_connect_options(scratch / "bare.wendbackup");
    options.create_if_missing = true;
    auto connection = db::connect(options);
    // The company table alone is enough to pass as a backup. With no row in it the name falls back
    // to "My Company", and the absent transactions count as 0.
    ASSERT_TRUE(connection->exec("CREATE TABLE company (id INTEGER PRIMARY KEY, name TEXT)"));
  }
  auto bare = compare_backup(scratch / "bare.wendbackup", std::nullopt);
  ASSERT_TRUE(bare) << bare.error();
  EXPECT_EQ(bare->company, "My Company");
  EXPECT_EQ(bare->transactions, 0);
}

TEST_F(BackupsWithCompany, RestoreReplacesTheFileKeepsABeforeRestoreBackupAndReopens) {
  const auto backup = backup_now();
  add_payee("Later");
  // Journal files left over from the replaced database must not be paired with the restored one,
  // so the restore has to delete both before it moves the copy in. The unrelated keep.txt must
  // survive that.
  std::ofstream(company_path.string() + "-wal") << "stale";
  std::ofstream(company_path.string() + "-shm") << "stale";
  std::ofstream(company_path.parent_path() / "keep.txt") << "mine";

  json info = ok("restore_backup", {{"backupPath", backup.string()}});
  EXPECT_EQ(info["path"], company_path.string());
  EXPECT_EQ(info["read_only"], false);
  // "Later" was added after the backup, so a count of 0 shows that the restored file is the one
  // now open.
  EXPECT_EQ(payees_named("Later"), 0);
  EXPECT_FALSE(fs::exists(company_path.string() + "-wal"));
  EXPECT_FALSE(fs::exists(company_path.string() + "-shm"));
  EXPECT_TRUE(fs::exists(company_path.parent_path() / "keep.txt"));
  // The prepared copy and the link that keeps the original within reach both carry ".tmp-" in
  // their names, so this catches either of them being left behind.
  for (const auto& entry : fs::directory_iterator(company_path.parent_path()))
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();

  // The replaced state is in a "before restore" backup, which restores it back.
  fs::path before_restore;
  for (const auto& file : list_backup_files(folder))
    if (file.file_name.ends_with(" before restore.wendbackup")) before_restore = file.location;
  ASSERT_FALSE(before_restore.empty());
  // The round trip: the safety backup was taken just before the swap, when "Later" was still in
  // the file, so its count goes from 0 back to 1.
  ok("restore_backup", {{"backupPath", before_restore.string()}});
  EXPECT_EQ(payees_named("Later"), 1);
}

TEST_F(BackupsWithCompany, RestoreRefusesTheCompanyFileItselfAndOtherCompanies) {
  add_payee("Kept");
  EXPECT_EQ(refused("restore_backup", {{"backupPath", company_path.string()}}), kBackupIsCompanyText);
  const fs::path linked = app.root() / "linked.wendbackup";
  // A hard link has another path but the same device and inode. The refusal must therefore come
  // from same_file, as comparing the paths would let it through.
  ASSERT_EQ(::link(company_path.c_str(), linked.c_str()), 0);
  EXPECT_EQ(refused("restore_backup", {{"backupPath", linked.string()}}), kBackupIsCompanyText);
  EXPECT_EQ(refused("restore_backup", {{"backupPath", (app.root() / "gone.wendbackup").string()}}),
            kBackupMissingText);

  const fs::path other = app.root() / "Other.wendrosil";
  testing_support::migrate_new_company_file(other);
  {
    auto connection = db::connect(testing_support::company_connect_options(other));
    ASSERT_TRUE(connection->exec("UPDATE company SET name = 'Other Books' WHERE id = 1"));
  }
  // This file lies outside the backups folder, so only its relation counts. That is "other", and
  // the refusal names both companies from their company rows.
  EXPECT_EQ(refused("restore_backup", {{"backupPath", other.string()}}),
            "That's a backup of Other Books, not of My Company. Use Restore as a separate company instead.");
  // Another company file named Acme shares the backups folder: its backups
  // there are refused just the same.
  fs::create_directories(folder);
  const fs::path namesake = folder / "Acme 2020-01-01 000000 daily.wendbackup";
  // Lying in the company's own folder gives a file the extra chance of is_backup_of, but this one
  // shares no beginning with the open company, so the relation decides and it is refused.
  fs::copy_file(other, namesake);
  EXPECT_TRUE(refused("restore_backup", {{"backupPath", namesake.string()}}).starts_with("That's a backup of "));
  // All five refusals come before the company is closed, so the same file is still open with its
  // payee in place.
  EXPECT_EQ(payees_named("Kept"), 1);
  EXPECT_EQ(ok("current_company")["path"], company_path.string());
}

TEST_F(BackupsWithCompany, RestoreAcceptsOwnFolderBackupsWhoseHistoryWentApart) {
  const auto start = backup_now();
  add_payee("First way");
  const auto first_way = backup_now();
  // Going back to `start` drops "First way" from the company, and the next payee then takes its
  // history in a different direction from the one `first_way` recorded.
  ok("restore_backup", {{"backupPath", start.string()}});
  add_payee("Second way");
  // first_way and the company now share only their beginning.
  auto summary = compare_backup(first_way, *app_state::company_pool(*app));
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->relation, "other");
  const fs::path elsewhere = app.root() / "elsewhere.wendbackup";
  // The same bytes in another place: outside the backups folder a relation of "other" is refused,
  // while the original inside it is accepted below because the shared beginning is enough there.
  fs::copy_file(first_way, elsewhere);
  EXPECT_TRUE(refused("restore_backup", {{"backupPath", elsewhere.string()}}).starts_with("That's a backup of "));

  ok("restore_backup", {{"backupPath", first_way.string()}});
  EXPECT_EQ(payees_named("First way"), 1);
  EXPECT_EQ(payees_named("Second way"), 0);
}

TEST_F(BackupsWithCompany, RestoreThatFailsAfterTheCloseReopensTheUnchangedCompany) {
  const auto backup = backup_now();
  add_payee("Unchanged");
  // A journal name that can't be deleted: a folder with something in it.
  fs::create_directories(company_path.string() + "-wal/inside");
  // A folder that isn't empty can't be removed, so the restore stops after the close but before
  // the company file is replaced, and reopens it. The text is the file system's own, so the test
  // only asks that there is one.
  const std::string text = refused("restore_backup", {{"backupPath", backup.string()}});
  EXPECT_FALSE(text.empty());
  fs::remove_all(company_path.string() + "-wal");
  EXPECT_EQ(ok("current_company")["path"], company_path.string());
  EXPECT_EQ(payees_named("Unchanged"), 1);
}

TEST_F(BackupsWithCompany, RestoreOfAFileThatWontOpenPutsTheCompanyBack) {
  const auto backup = backup_now();
  {
    auto connection = db::connect(testing_support::company_connect_options(backup));
    ASSERT_TRUE(connection);
    // Migration 99 is unknown to this program, so opening the file is refused. That shows only
    // once the backup has taken the company file's place, which makes the restore rename the kept
    // original back.
    ASSERT_TRUE(connection->exec(std::string("INSERT INTO ") + kMigrationHistoryTable +
                                 " (version, description, success, checksum, execution_time) "
                                 "VALUES (99, 'from the future', 1, x'00', 0)"));
  }
  add_payee("Still here");
  const std::string text = refused("restore_backup", {{"backupPath", backup.string()}});
  // The answer is the failure of the restored file. The reopening of the original succeeds, so it
  // has no failure of its own to report instead.
  EXPECT_EQ(text, "This company file was made by a newer version of Wendrosil.");
  EXPECT_EQ(ok("current_company")["path"], company_path.string());
  EXPECT_EQ(payees_named("Still here"), 1);
}

TEST_F(BackupsWithCompany, RestoreRefusesAnInUseView) {
  auto record = *app_state::company_snapshot(*app);
  // The state is put into the current record by hand. A restore must look at in_use_by before
  // read_only, since read_only alone would send it on to the launch company.
  record.in_use_by = json{{"device", "d"}, {"computer", "Office PC"}, {"user", "Sam"}, {"since", 1}, {"seen", 2}};
  record.read_only = true;
  app->current_company.set(record);
  // Making a backup still works in this state, as it needs only the record's path and pool. The
  // restore is what gets refused.
  EXPECT_EQ(refused("restore_backup", {{"backupPath", backup_now().string()}}),
            "Sam has this company open on Office PC. Restore it once they've closed it.");
}

TEST_F(BackupsWithCompany, RestoreAsMakesANewCompanyFileAndOpensIt) {
  const auto backup = backup_now();
  add_payee("Not in the backup");
  struct Case {
    const char* asked;
    // A name without an extension gains the company one, and a different extension is replaced:
    // "Acme.books" becomes "Acme.wendrosil", not "Acme.books.wendrosil".
    const char* made;
  } cases[] = {{"Acme (restored)", "Acme (restored).wendrosil"}, {"Acme.books", "Acme.wendrosil"}};
  for (const auto& c : cases) {
    const fs::path target_folder = testing_support::make_temp_dir();
    json info = ok("restore_backup_as", {{"backupPath", backup.string()}, {"path", (target_folder / c.asked).string()}});
    EXPECT_EQ(info["path"], (target_folder / c.made).string());
    EXPECT_EQ(info["read_only"], false);
    // The new file has become the open company, so this count reads the copy and not the Acme
    // company that holds the payee.
    EXPECT_EQ(payees_named("Not in the backup"), 0);
    EXPECT_TRUE(fs::exists(backup));
  }

  const fs::path taken_folder = testing_support::make_temp_dir();
  std::ofstream(taken_folder / "Taken.wendrosil") << "someone's";
  // The extension is added before the check for an existing file, so asking for "Taken" collides
  // with "Taken.wendrosil".
  EXPECT_EQ(refused("restore_backup_as", {{"backupPath", backup.string()}, {"path", (taken_folder / "Taken").string()}}),
            "A file with that name already exists. Choose a different name.");
  std::ifstream in(taken_folder / "Taken.wendrosil");
  std::string kept((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(kept, "someone's");
  // The missing backup is noticed before anything is written, so nothing is created at the target.
  EXPECT_EQ(refused("restore_backup_as", {{"backupPath", (taken_folder / "gone").string()}, {"path", "/x"}}),
            kBackupMissingText);
}

TEST(BackupsInspectLaunch, WithoutAnOpenCompanyComparesWithTheLaunchCompany) {
  testing_support::TestApp app;
  testing_support::TestCompany launch;
  launch.exec("UPDATE company SET name = 'Launch Books' WHERE id = 1");
  RecentCompanies recent;
  // This entry makes the file the launch company without opening it, so inspect_backup finds no
  // current company and compares through a read-only connection of its own.
  recent.last_path = launch.path().string();
  recent.recent.push_back({launch.path().string(), "Launch Books", std::nullopt, false});
  ASSERT_TRUE(write_recent_companies(*app, recent));
  const fs::path backup = testing_support::make_temp_dir() / "copy.wendbackup";
  fs::copy_file(launch.path(), backup);

  auto answer = call_command(*app, "inspect_backup", {{"path", backup.string()}});
  ASSERT_TRUE(answer && answer->ok) << answer->value.dump();
  EXPECT_EQ(answer->value["relation"], "same");
  // The name is read from the company row of the launch file over that connection, as there is no
  // open record to take it from.
  EXPECT_EQ(answer->value["current_company"], "Launch Books");
}

}  // namespace
}  // namespace company
