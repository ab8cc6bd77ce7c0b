/*
 * Runs the view, close and restore commands against real company files in a test app and checks
 * which file is current afterwards. The fixture writes one payee before the backup and one after
 * it, so looking up the two names tells whether the backup's data or the company's is being read.
 * Queries go to the current company, so the same helper reads the copy during a view and the
 * company file after closing. Refused commands must leave the current company and its data as they
 * were.
 */
#include "company/backup_view.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "app_state/app_state.hpp"
#include "company/backups.hpp"
#include "company/backups_compare.hpp"
#include "company/connect.hpp"
#include "company/open.hpp"
#include "testing/company_fixture.hpp"
#include "testing/open_company_test.hpp"
#include "testing/test_app.hpp"

namespace company {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using testing_support::call_command;

class BackupViewTest : public testing_support::OpenCompanyTest {
 protected:
  void SetUp() override {
    open_company_at(app.root() / "Books" / "Acme" / "Acme.wendrosil");
    add_payee("In the backup");
    // The backup has to fall between the two inserts: it then holds the first payee and lacks the
    // second, which the tests rely on.
    backup = fs::path(ok("backup_now").get<std::string>());
    add_payee("After the backup");
  }

  void add_payee(const std::string& name) { exec("INSERT INTO payees (name) VALUES ('" + name + "')"); }
  std::int64_t payees_named(const std::string& name) {
    return count("SELECT COUNT(*) FROM payees WHERE name = '" + name + "'");
  }

  fs::path backup;
};

TEST_F(BackupViewTest, ViewsAReadOnlyCopyAndClosingReturnsToTheCompany) {
  json view = ok("view_backup", {{"backupPath", backup.string()}});
  const fs::path copy(view["path"].get<std::string>());
  // The copy takes the backup's own stem.
  EXPECT_EQ(copy, app.cache_folder() / "backup view" / (backup.stem().string() + ".wendrosil"));
  EXPECT_EQ(view["url"], "sqlite:" + copy.string());
  EXPECT_EQ(view["read_only"], true);
  EXPECT_EQ(view["backup_path"], backup.string());
  EXPECT_TRUE(view["in_use_by"].is_null());
  EXPECT_EQ(app->sql.registered_url(), "sqlite:" + copy.string());
  EXPECT_EQ(payees_named("In the backup"), 1);
  EXPECT_EQ(payees_named("After the backup"), 0);
  // The company file's in-use lock stays with this computer meanwhile.
  EXPECT_EQ(app->held_lock.get(), company_path.string());
  // The copy's connections refuse changes.
  auto lease = app_state::company_pool(*app)->acquire();
  // Tried directly on a connection of the current pool, so the refusal comes from the database
  // connection and not from a command's own check.
  EXPECT_FALSE((*lease)->exec("INSERT INTO payees (name) VALUES ('Sneaked in')"));
  lease = lib::fail("");  // hand the connection back before the switch

  // A second view replaces the first.
  ok("view_backup", {{"backupPath", backup.string()}});
  json back = ok("close_backup_view");
  EXPECT_EQ(back["path"], company_path.string());
  EXPECT_EQ(back["read_only"], false);
  EXPECT_TRUE(back["backup_path"].is_null());
  EXPECT_EQ(payees_named("After the backup"), 1);
}

TEST_F(BackupViewTest, RefusalsLeaveTheCompanyOpen) {
  const fs::path future = app.root() / "future.wendbackup";
  fs::copy_file(backup, future);
  {
    // Raises the copy's MAX(version) to 99, above the newest migration of the program, so
    // compare_backup sets newer_app. The block closes this connection before the command opens the
    // file.
    auto connection = db::connect(testing_support::company_connect_options(future));
    ASSERT_TRUE(connection->exec(std::string("INSERT INTO ") + kMigrationHistoryTable +
                                 " (version, description, success, checksum, execution_time) "
                                 "VALUES (99, 'from the future', 1, x'00', 0)"));
  }
  EXPECT_EQ(refused("view_backup", {{"backupPath", future.string()}}), kBackupFromNewerAppText);
  EXPECT_EQ(refused("view_backup", {{"backupPath", (app.root() / "gone.wendbackup").string()}}),
            kBackupMissingText);
  // The temporary stream closes at the end of the statement, so the text is written out before the
  // command reads the file.
  std::ofstream(app.root() / "junk.wendbackup") << "this is not a database file, not even close";
  EXPECT_EQ(refused("view_backup", {{"backupPath", (app.root() / "junk.wendbackup").string()}}), kNotBackupText);
  EXPECT_EQ(ok("current_company")["path"], company_path.string());
  EXPECT_EQ(payees_named("After the backup"), 1);
}

TEST_F(BackupViewTest, OtherCompaniesBackupsCanBeViewed) {
  const fs::path other = app.root() / "Other" / "Other.wendrosil";
  fs::create_directories(other.parent_path());
  // Opening the missing file creates it; opening Acme again makes that one current, so the file
  // viewed below belongs to a company that isn't open.
  ASSERT_TRUE(open_company(*app, other, false));
  ASSERT_TRUE(open_company(*app, company_path, false));
  json view = ok("view_backup", {{"backupPath", other.string()}});
  EXPECT_EQ(view["read_only"], true);
  EXPECT_EQ(fs::path(view["path"].get<std::string>()).filename(), "Other.wendrosil");
}

TEST_F(BackupViewTest, RestoreDuringAViewRestoresIntoTheLaunchCompany) {
  ok("view_backup", {{"backupPath", backup.string()}});
  json restored = ok("restore_backup", {{"backupPath", backup.string()}});
  EXPECT_EQ(restored["path"], company_path.string());
  EXPECT_EQ(restored["read_only"], false);
  EXPECT_EQ(payees_named("After the backup"), 0);
}

// With no company opened beforehand, closing still succeeds and opens wendrosil.db in the config
// folder.
TEST(BackupViewClosing, WithoutAViewReopensTheLaunchCompany) {
  testing_support::TestApp app;
  auto answer = call_command(*app, "close_backup_view");
  ASSERT_TRUE(answer && answer->ok) << answer->value.dump();
  EXPECT_EQ(answer->value["path"], (app.config_folder() / "wendrosil.db").string());
}

}  // namespace
}  // namespace company
