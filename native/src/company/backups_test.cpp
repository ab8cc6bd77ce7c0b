/*
 * Tests backups from their names to their contents, on real files in temporary folders.
 * NamedCompany supplies a migrated company file with an open pool, and small helpers create files,
 * list a folder and set modification times, so a test can arrange a folder's state before it calls
 * the backup functions. The results are checked both through the returned values and by reading
 * the folder or the backup again. The protected case builds its own file, because it needs a
 * header and a key.
 */
#include "company/backups.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <set>

#include "cipher/header.hpp"
#include "cipher/keys.hpp"
#include "company/backups_compare.hpp"
#include "db/pool.hpp"
#include "file_vfs/file_vfs.hpp"
#include "testing/company_fixture.hpp"
#include "testing/temp_home.hpp"

namespace company {
namespace {

namespace fs = std::filesystem;

// A migrated company file at a name of the test's choosing, with its pool.
struct NamedCompany {
  fs::path path;
  db::Pool pool;

  // The file has to be migrated before the pool connects to it, which open does while the members
  // are being initialized; it is static because the object isn't complete at that point.
  explicit NamedCompany(const fs::path& at) : path(at), pool(open(at)) {}
  ~NamedCompany() { pool.close(); }

  static db::Pool open(const fs::path& at) {
    testing_support::migrate_new_company_file(at);
    auto pool = db::connect_pool(testing_support::company_connect_options(at));
    // EXPECT rather than ASSERT: a failing ASSERT returns without a value, which a function
    // answering a Pool can't do.
    EXPECT_TRUE(pool) << pool.error();
    return std::move(*pool);
  }

  // A failing ASSERT in here ends only this helper and marks the test as failed; the calling test
  // carries on with its next line.
  void exec(const std::string& sql) {
    auto lease = pool.acquire();
    ASSERT_TRUE(lease);
    auto done = (*lease)->exec(sql);
    ASSERT_TRUE(done) << done.error();
  }
  // The local date and time as backup names carry it, `ahead` seconds from now.
  std::string now_text(int ahead = 0) {
    auto lease = pool.acquire();
    return (*lease)
        ->query_value("SELECT strftime('%Y-%m-%d %H%M%S', 'now', 'localtime', '+" + std::to_string(ahead) + " seconds')")
        ->get<std::string>();
  }
};

// The temporary stream is closed at the end of the statement, so the contents are in the file when
// this returns. An existing file is overwritten.
void touch(const fs::path& path, const std::string& contents = "x") { std::ofstream(path) << contents; }

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// A negative number gives a time in the future. The access time is set along with the modification
// time.
void set_modified_seconds_ago(const fs::path& path, double seconds_ago) {
  const auto when = std::chrono::system_clock::now() -
                    std::chrono::duration_cast<std::chrono::system_clock::duration>(
                        std::chrono::duration<double>(seconds_ago));
  const auto since_epoch = when.time_since_epoch();
  // utimensat wants whole seconds and a remainder below one second: 100.75 seconds since the epoch
  // become tv_sec 100 and tv_nsec 750000000.
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(since_epoch);
  timespec times[2];
  times[0].tv_sec = times[1].tv_sec = whole.count();
  times[0].tv_nsec = times[1].tv_nsec =
      std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - whole).count();
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(BackupsNames, StemFolderAndBackupExtensions) {
  // Only the part after the last dot is cut off, and a leading dot doesn't start an extension. A
  // name that isn't valid UTF-8, or a path without a file name, falls back to "company".
  struct Case {
    const char* path;
    const char* stem;
  } cases[] = {
      {"/Books/Acme Books.wendrosil", "Acme Books"},
      {"/Books/Acme.Books.wendrosil", "Acme.Books"},
      {"/Books/Books", "Books"},
      {"/Books/.books", ".books"},
      {"/Books/\xff\xfe.wendrosil", "company"},
      {"/Books/", "company"},
  };
  for (const auto& c : cases) EXPECT_EQ(backup_stem(c.path), c.stem) << c.path;

  auto folder = backups_folder_in(fs::path("/data"), "/Books/Acme Books.wendrosil");
  ASSERT_TRUE(folder);
  EXPECT_EQ(*folder, fs::path("/data/backups/Acme Books"));
  // Without a data folder there is nowhere to put backups, and the caller gets a text to show
  // instead of a path.
  auto unresolved = backups_folder_in(std::nullopt, "/Books/Acme.wendrosil");
  ASSERT_FALSE(unresolved);
  EXPECT_EQ(unresolved.error(), kNoDataFolderText);

  for (const char* yes : {"a.wendbackup", "a 2.wendbackup", "a.wendrosil", "x.y.wendbackup"})
    EXPECT_TRUE(is_backup_name(yes)) << yes;
  // The extension is compared by exact case, has to come last, and needs a name in front of it.
  for (const char* no : {"notes.txt", "a.WENDBACKUP", ".wendbackup", "a.wendbackup.tmp", "wendbackup"})
    EXPECT_FALSE(is_backup_name(no)) << no;
}

TEST(BackupsList, NewestNameFirstOnlyBackupsAndMissingFolderEmpty) {
  EXPECT_TRUE(list_backup_files(testing_support::make_temp_dir() / "missing").empty());
  const fs::path folder = testing_support::make_temp_dir();
  // The five characters are what the size check further down expects. The dates in the names, not
  // the order in which the files are made, decide the order of the list.
  touch(folder / "Acme 2025-03-01 091502 daily.wendbackup", "12345");
  touch(folder / "Acme 2025-03-02 080000 manual.wendbackup");
  touch(folder / "Acme 2025-02-01 000000 daily.wendrosil");
  touch(folder / "notes.txt");
  // A link to nothing is still listed. Its date makes it the last entry.
  fs::create_symlink(folder / "gone", folder / "Acme 2024-01-01 000000 daily.wendbackup");
  const auto files = list_backup_files(folder);
  // Five names were put in the folder and notes.txt is left out.
  ASSERT_EQ(files.size(), 4u);
  EXPECT_EQ(files[0].file_name, "Acme 2025-03-02 080000 manual.wendbackup");
  EXPECT_EQ(files[1].file_name, "Acme 2025-03-01 091502 daily.wendbackup");
  EXPECT_EQ(files[1].size, 5u);
  EXPECT_EQ(files[1].path, (folder / files[1].file_name).string());
  EXPECT_EQ(files[2].file_name, "Acme 2025-02-01 000000 daily.wendrosil");
  // The link's own size, not its (missing) target's.
  EXPECT_EQ(files[3].size, (folder / "gone").string().size());
  EXPECT_EQ(backup_file_json(files[1]).dump(),
            nlohmann::ordered_json({{"path", files[1].path}, {"file_name", files[1].file_name}, {"size", 5}}).dump());
}

TEST(BackupsMake, NamesByStemTimeAndKindNumberingClashesInTheSameSecond) {
  const fs::path books = testing_support::make_temp_dir();
  NamedCompany company(books / "O'Brien's Books.wendrosil");  // the quote is doubled in VACUUM INTO
  company.exec("UPDATE company SET name = 'Quoted' WHERE id = 1");
  const fs::path folder = testing_support::make_temp_dir() / "backups" / "O'Brien's Books";
  fs::create_directories(folder);

  // A manual backup already taken in this second, and in each of the
  // seconds after it (however slowly a busy machine gets to the backup): the new one
  // is numbered beside it. A backup of another kind needs no number. (Twenty
  // seconds: more than a slow machine takes, fewer files than pruning keeps.)
  const std::string stem = "O'Brien's Books ";
  // Each pass asks for the time again and adds its own offset, so the names reach from the present
  // second to about twenty seconds ahead.
  for (int ahead = 0; ahead <= 20; ++ahead)
    touch(folder / (stem + company.now_text(ahead) + " manual.wendbackup"));
  auto numbered = make_backup(company.pool, company.path, folder, backup_kind::manual);
  auto other_kind = make_backup(company.pool, company.path, folder, backup_kind::before_restore);
  ASSERT_TRUE(numbered && other_kind);
  const std::string stamp = R"(\d{4}-\d\d-\d\d \d{6})";
  // The number comes after the kind and starts at 2, since the file without a number counts as the
  // first.
  EXPECT_TRUE(std::regex_match(numbered->filename().string(), std::regex(stem + stamp + R"( manual 2\.wendbackup)")))
      << *numbered;
  EXPECT_TRUE(std::regex_match(other_kind->filename().string(), std::regex(stem + stamp + R"( before restore\.wendbackup)")))
      << *other_kind;
  EXPECT_EQ(numbered->parent_path(), folder);

  // A backup of a plain file is a plain database with the company's rows.
  std::ifstream in(*numbered, std::ios::binary);
  std::string magic(16, '\0');
  in.read(magic.data(), 16);
  // The length is given because the 16 bytes end in a zero byte, at which a plain C string would
  // stop.
  EXPECT_EQ(magic, std::string("SQLite format 3\0", 16));
  auto copy = db::connect(testing_support::company_connect_options(*numbered));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->query_value("SELECT name FROM company WHERE id = 1")->get<std::string>(), "Quoted");
}

TEST(BackupsMake, FolderThatCantBeMadeAnswersTheSystemText) {
  const fs::path books = testing_support::make_temp_dir();
  NamedCompany company(books / "Acme.wendrosil");
  // An ordinary file stands where a parent folder would be needed, so creating the directories
  // fails.
  touch(books / "not a folder");
  auto made = make_backup(company.pool, company.path, books / "not a folder" / "Acme", backup_kind::daily);
  ASSERT_FALSE(made);
  EXPECT_FALSE(made.error().empty());
}

// SQLite refuses the copy (its authorizer denies the ATTACH that VACUUM INTO
// makes): the answer names the failure and nothing is left or pruned.
TEST(BackupsMake, FailedVacuumLeavesNoPartialFileAndPrunesNothing) {
  const fs::path books = testing_support::make_temp_dir();
  NamedCompany company(books / "Acme.wendrosil");
  // The pool's connections come from this function, so the authorizer is in place on each of them
  // before make_backup can use one.
  auto refusing = db::Pool::open([&]() -> lib::Result<db::Connection> {
    auto connection = db::connect(testing_support::company_connect_options(company.path));
    if (!connection) return connection;
    sqlite3_set_authorizer(
        connection->handle(),
        [](void*, int action, const char*, const char*, const char*, const char*) {
          return action == SQLITE_ATTACH ? SQLITE_DENY : SQLITE_OK;
        },
        nullptr);
    return connection;
  });
  ASSERT_TRUE(refusing);
  const fs::path folder = testing_support::make_temp_dir();
  // The names run from 000010 to 000040. That is 31 backups, one more than pruning keeps, so
  // pruning after the failed copy would show as a missing file. They are copies of the company
  // file because a file that can't be read isn't taken for a backup of this company.
  for (int i = 0; i < 31; ++i)
    fs::copy_file(company.path, folder / ("Acme 2020-01-01 0000" + std::to_string(10 + i) + " daily.wendbackup"));
  auto made = make_backup(*refusing, company.path, folder, backup_kind::manual);
  refusing->close();
  ASSERT_FALSE(made);
  EXPECT_TRUE(made.error().starts_with("Backup failed: ")) << made.error();
  EXPECT_EQ(names_in(folder).size(), 31u);
}

TEST(BackupsPrune, KeepsThirtyOfThisCompanyAndNeverTouchesOthers) {
  const fs::path books = testing_support::make_temp_dir();
  NamedCompany company(books / "Acme.wendrosil");
  // Another company file of the same name elsewhere shares the folder.
  NamedCompany namesake(testing_support::make_temp_dir() / "Acme.wendrosil");
  // A change of its own sets the namesake's contents apart from the company's; the file names
  // alone couldn't tell them apart.
  namesake.exec("INSERT INTO payees (name) VALUES ('Someone else')");

  struct Case {
    int ours;
    std::size_t deleted;
  } cases[] = {{29, 0}, {30, 1}, {31, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ours);
    const fs::path folder = testing_support::make_temp_dir();
    std::vector<std::string> ours;
    for (int i = 0; i < c.ours; ++i) {
      // Adding 10 keeps the seconds at two digits, so the order of the names is the order of i.
      ours.push_back("Acme 2020-01-02 0000" + std::to_string(10 + i) + " daily.wendbackup");
      fs::copy_file(company.path, folder / ours.back());
    }
    // Older names than all of ours: pruning among everything would take these first.
    const std::vector<std::string> theirs = {"Acme 2019-01-01 000001 daily.wendbackup",
                                             "Acme 2019-01-01 000002 daily.wendrosil"};
    for (const auto& name : theirs) fs::copy_file(namesake.path, folder / name);
    touch(folder / "Acme notes.txt");

    auto made = make_backup(company.pool, company.path, folder, backup_kind::daily);
    ASSERT_TRUE(made) << made.error();
    const auto names = names_in(folder);
    EXPECT_TRUE(names.count(made->filename().string()));
    for (const auto& name : theirs) EXPECT_TRUE(names.count(name)) << name;
    EXPECT_TRUE(names.count("Acme notes.txt"));
    // The oldest names go first. With 31 of ours, i = 0 and i = 1 must be gone and the others
    // still there.
    for (std::size_t i = 0; i < ours.size(); ++i)
      EXPECT_EQ(names.count(ours[i]), i < c.deleted ? 0u : 1u) << ours[i];
  }
}

TEST(BackupsDaily, DueByTheNewestBackupsModificationTime) {
  const fs::path folder = testing_support::make_temp_dir();
  // Accepts each backup as the company's own, which leaves age as the only thing under test.
  const auto every_file = [](const BackupFile&) { return true; };
  EXPECT_TRUE(daily_backup_due(folder, every_file));
  EXPECT_TRUE(daily_backup_due(folder / "missing", every_file));
  const fs::path newest = folder / "Acme 2025-03-02 000000 manual.wendbackup";
  const fs::path older = folder / "Acme 2025-03-01 000000 daily.wendbackup";
  touch(newest);
  touch(older);
  touch(folder / "zzz.txt");  // not a backup, however new
  // The older name gets a recent time and keeps it. Were the latest modification time what counts,
  // it would hide an old newest backup and the 86401 case would not be due.
  set_modified_seconds_ago(older, 10);

  struct Case {
    double seconds_ago;
    bool due;
  } cases[] = {{0, false}, {86400, false}, {86400.5, false}, {86401, true}, {200000, true}, {-60, true}};
  // A day has to be exceeded by a whole second: 86400.5 counts as 86400 and isn't due, 86401 is. A
  // time in the future also counts as due, so a clock that was once wrong can't hold backups off.
  for (const auto& c : cases) {
    set_modified_seconds_ago(newest, c.seconds_ago);
    EXPECT_EQ(daily_backup_due(folder, every_file), c.due) << c.seconds_ago;
  }
}

TEST(BackupsProtected, CopyCarriesAFreshHeaderAndTheSameKey) {
  const fs::path books = testing_support::make_temp_dir();
  const fs::path path = books / "Locked.wendrosil";
  cipher::Key key{};
  // Gives the bytes 1, 8, 15 and so on, a fixed key whose bytes differ from one another.
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i * 7 + 1);
  cipher::Unlock unlock;
  unlock.key_id = "k-backup-test";
  unlock.check = cipher::make_key_check(key);
  // The salt and the wrapped text only have to travel with the header; the test hands the key
  // itself to the connection.
  unlock.holders.push_back({"password", std::nullopt, "c2FsdA==", "d3JhcHBlZA=="});
  // The header goes in before the first connection, because the database is stored behind it.
  ASSERT_TRUE(cipher::write_company_header(path, unlock));
  auto options = file_vfs::keyed_connect_options(path, key.bytes());
  options.pragma("journal_mode", "DELETE");
  auto pool = db::connect_pool(options);
  ASSERT_TRUE(pool) << pool.error();
  {
    // The block gives the connection back to the pool before the backup is made.
    auto lease = pool->acquire();
    ASSERT_TRUE((*lease)->exec("CREATE TABLE company (id INTEGER PRIMARY KEY, name TEXT);"
                               "INSERT INTO company VALUES (1, 'Secret Books');"));
  }
  const fs::path folder = testing_support::make_temp_dir();
  auto made = make_backup(*pool, path, folder, backup_kind::manual);
  pool->close();
  ASSERT_TRUE(made) << made.error();

  const auto read = cipher::read_company_header(*made);
  ASSERT_TRUE(read.has_header());
  EXPECT_EQ(read.unlock.key_id, "k-backup-test");
  EXPECT_EQ(read.unlock.holders.size(), 1u);
  auto opened = db::connect(file_vfs::keyed_connect_options(*made, key.bytes()));
  ASSERT_TRUE(opened) << opened.error();
  auto name = opened->query_value("SELECT name FROM company WHERE id = 1");
  ASSERT_TRUE(name) << name.error();
  EXPECT_EQ(name->get<std::string>(), "Secret Books");
  cipher::Key wrong = key;
  // One flipped bit must be enough to keep the data unreadable.
  wrong[0] ^= 1;
  auto wrong_open = db::connect(file_vfs::keyed_connect_options(*made, wrong.bytes()));
  // A wrong key may show when connecting or only at the first query, so either failure passes.
  EXPECT_TRUE(!wrong_open || !wrong_open->query_value("SELECT name FROM company"));
}

}  // namespace
}  // namespace company
