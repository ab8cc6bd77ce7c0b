// Connecting and upgrading company files: the migrator's history and its
// refusals, the "before upgrade" backup and the file check.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "company/backups.hpp"
#include "company/connect.hpp"
#include "testing/temp_home.hpp"

namespace {

namespace fs = std::filesystem;

// Connects with default options instead of company_connect_options and runs no migration, so each
// test decides which scripts the file has had. The result is dereferenced unchecked: the path must
// be one that can be opened or created.
db::Pool plain_pool(const fs::path& file) {
  db::ConnectOptions options;
  options.path = file;
  options.create_if_missing = true;
  return std::move(*db::connect_pool(options));
}

// A company file that has had the scripts up to `version`.
fs::path file_at_version(const fs::path& folder, std::int64_t version) {
  const fs::path file = folder / "Old.wendrosil";
  auto pool = plain_pool(file);
  auto list = company::migration_source();
  // Cutting by count works because the list is in version order starting at 1: 70 keeps versions 1
  // to 70, and 0 leaves an empty list, so no script runs.
  list.resize(static_cast<std::size_t>(version));
  auto lease = pool.acquire();
  EXPECT_TRUE(company::run_migrations(lease->connection(), list));
  return file;
}

TEST(Migrator, RecordsEveryScriptAndRefusesAChangedOne) {
  const fs::path folder = testing_support::make_temp_dir("migrate");
  auto pool = plain_pool(folder / "m.wendrosil");
  auto lease = pool.acquire();
  auto list = company::migration_source();
  ASSERT_TRUE(company::run_migrations(lease->connection(), list));
  // A SHA-384 digest is 48 bytes long. The 74 is the number of embedded scripts, so adding one
  // means raising it here and in the upgrade test below.
  auto rows = (*lease)->query_value("SELECT COUNT(*) FROM _migration_history WHERE success AND length(checksum) = 48 AND execution_time >= 0");
  EXPECT_EQ(*rows, 74);
  ASSERT_TRUE(company::run_migrations(lease->connection(), list)) << "nothing left to apply";

  // An SQL comment leaves the schema as it was but changes the script's text, and so its checksum.
  // Index 2 holds version 3, the number the refusal must name.
  list[2].sql += "\n-- edited";
  auto refused = company::run_migrations(lease->connection(), list);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("migration 3"), std::string::npos) << refused.error();
}

TEST(Migrator, AFailingScriptLeavesTheEarlierOnesApplied) {
  const fs::path folder = testing_support::make_temp_dir("migrate");
  auto pool = plain_pool(folder / "m.wendrosil");
  auto lease = pool.acquire();
  auto list = company::migration_source();
  list.resize(3);
  // The first statement is valid and the second fails, so the table "half" exists only until the
  // script's transaction is rolled back.
  list.push_back({4, "broken", "CREATE TABLE half (a); SELECT * FROM no_such_table;"});
  ASSERT_FALSE(company::run_migrations(lease->connection(), list));
  // Versions 1 to 3 were each committed in their own transaction, so the failure of 4 leaves them
  // recorded.
  EXPECT_EQ(*(*lease)->query_value("SELECT MAX(version) FROM _migration_history"), 3);
  EXPECT_EQ(*(*lease)->query_value("SELECT COUNT(*) FROM sqlite_master WHERE name = 'half'"), 0);
}

TEST(ConnectAndMigrate, UpgradesAnOlderFileAfterABackupAndRefusesANewerOne) {
  const fs::path folder = testing_support::make_temp_dir("upgrade");
  // Version 70 of 74 leaves four scripts to run, which makes this an upgrade that needs a backup
  // first.
  const fs::path file = file_at_version(folder, 70);
  auto opened = company::open_checked(file, folder / "backups");
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(company::schema_version(opened->pool), 74);
  auto backups = company::list_backup_files(folder / "backups");
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_NE(backups[0].file_name.find("before upgrade"), std::string::npos);
  {
    // The block returns the lease before the pool is closed. Version 75 is one past the latest
    // script, so it must stay above the embedded count for the file to look newer.
    auto lease = opened->pool.acquire();
    ASSERT_TRUE((*lease)->exec("INSERT INTO _migration_history (version, description, success, checksum, execution_time) "
                               "VALUES (75, 'future', 1, x'00', 0)"));
  }
  opened->pool.close();
  auto newer = company::open_checked(file, folder / "backups");
  ASSERT_FALSE(newer);
  EXPECT_EQ(newer.error(), company::kNewerVersionText);
  // The one backup is from the first open: the version is refused before a backup would be made.
  EXPECT_EQ(company::list_backup_files(folder / "backups").size(), 1u) << "no backup of a refused file";
}

TEST(ConnectAndMigrate, AtVersionZeroOrLatestNoBackupIsMade) {
  const fs::path folder = testing_support::make_temp_dir("upgrade");
  // The first open goes from version 0 to the latest, the second finds nothing to apply; neither
  // has an older schema worth keeping.
  const fs::path file = file_at_version(folder, 0);
  auto opened = company::open_checked(file, folder / "backups");
  ASSERT_TRUE(opened) << opened.error();
  opened->pool.close();
  auto again = company::open_checked(file, folder / "backups");
  ASSERT_TRUE(again) << again.error();
  EXPECT_TRUE(company::list_backup_files(folder / "backups").empty());
}

// Two connections that each read a table about as big as the book cache: the
// pages they keep come out of one budget, not one cache each.
TEST(BookCache, ConnectionsShareOneBudget) {
  const fs::path file = testing_support::make_temp_dir("cache") / "Big.wendrosil";
  {
    auto pool = plain_pool(file);
    auto lease = pool.acquire();
    // 100,000 rows of 250 random bytes are 25 MB of data, about 28 MB once row and page overhead
    // is added.
    ASSERT_TRUE((*lease)->exec("CREATE TABLE t (x BLOB);"
                               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
                               "INSERT INTO t SELECT randomblob(250) FROM n"));
  }
  db::ConnectOptions options;
  options.path = file;
  options = company::with_book_cache(std::move(options));
  auto first = db::connect(options);
  auto second = db::connect(options);
  ASSERT_TRUE(first && second);
  // SQLite counts this memory for the whole process, so the baseline is taken once both
  // connections are open. They stay open until the check, keeping their cached pages in the count.
  const std::int64_t before = sqlite3_memory_used();
  for (auto* connection : {&*first, &*second})
    ASSERT_TRUE(connection->query_value("SELECT SUM(length(x)) FROM t")) << "reads every page of the table";
  // The table is about 28 MB: one cache's worth, where two caches would hold 56.
  EXPECT_LT(sqlite3_memory_used() - before, 36 << 20);
}

TEST(ViewCopy, NamesTheCopyAfterTheStemAndOpensItReadOnly) {
  const fs::path folder = testing_support::make_temp_dir("view");
  // The extra dot checks that only the last extension is taken off: the stem is "Acme.Books", not
  // "Acme".
  const fs::path file = folder / "Acme.Books.wendrosil";
  {
    auto made = company::open_checked(file, folder / "b");
    ASSERT_TRUE(made) << made.error();
    made->pool.close();
  }
  auto view = company::open_view_copy(file, folder / "view");
  ASSERT_TRUE(view) << view.error();
  EXPECT_EQ(view->copy_path, folder / "view" / "Acme.Books.wendrosil");
  EXPECT_EQ(view->name, "My Company");
  auto lease = view->pool.acquire();
  EXPECT_FALSE((*lease)->exec("UPDATE company SET name = 'x'"));
}

}  // namespace
