// Opening company files as the current company: the first start, re-opening,
// the in-use lock of another computer, a failed open, and the commands.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "company/backups.hpp"
#include "company/commands.hpp"
#include "company/connect.hpp"
#include "company/file_names.hpp"
#include "company/launch.hpp"
#include "company/open.hpp"
#include "company/recent.hpp"
#include "inuse/inuse.hpp"
#include "lib/app.hpp"
#include "lib/files.hpp"
#include "lib/setup.hpp"
#include "testing/open_company_test.hpp"
#include "testing/test_app.hpp"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using testing_support::call_command;
using testing_support::TestApp;

// A query that fails, or whose value isn't an integer, comes back as -1. COUNT(*) can't give that
// number, so the comparing expectation fails instead of passing by chance.
std::int64_t count(const db::Pool& pool, const std::string& sql) {
  auto lease = pool.acquire();
  auto value = (*lease)->query_value(sql);
  return value && value->is_number_integer() ? value->get<std::int64_t>() : -1;
}

// The fourth value is since, set 50 seconds before seen. A lock just taken has the two equal, so
// this record can't be mistaken for one. The times are unsigned, so seen must be at least 50 or
// since would wrap round to a huge number.
inuse::InUse other_computer(std::uint64_t seen) { return {"0123456789abcdef0123456789abcdef", "Other PC", "Ann", seen - 50, seen}; }

// The parent folders are made first because an ofstream doesn't create them. Binary mode writes
// the bytes exactly as given, zeros included, and the unnamed stream closes at the end of its
// statement, so the file is complete when this returns.
void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

TEST(OpenCompany, FirstStartOpensTheDefaultDatabaseWithItsLockAndBackup) {
  TestApp app;
  ASSERT_TRUE(lib::setup_app(*app));
  // A refresh moves the lock's seen time. With the watcher stopped, none can come between the open
  // and the check below that since and seen are equal.
  inuse::stop_watcher(*app);
  const fs::path db = app.config_folder() / "wendrosil.db";

  auto info = call_command(*app, "current_company");
  ASSERT_TRUE(info && info->ok) << info->value;
  // An ordered_json object compares its members in sequence, so this checks the order of the keys
  // as well as their values.
  EXPECT_EQ(info->value, json({{"url", "sqlite:" + db.string()}, {"path", db.string()}, {"name", "My Company"},
                               {"read_only", false}, {"backup_path", nullptr}, {"in_use_by", nullptr},
                               {"view_only", false}}));
  auto pool = company::company_pool(*app);
  ASSERT_TRUE(pool);
  // Nothing in the test has added a row, so these numbers describe a database just as the first
  // start creates it. A change to the starting rows or to the schema version has to be matched
  // here.
  EXPECT_EQ(count(*pool, "SELECT COUNT(*) FROM accounts"), 18);
  EXPECT_EQ(count(*pool, "SELECT COUNT(*) FROM audit_log"), 4);
  EXPECT_EQ(company::schema_version(*pool), 74);
  EXPECT_EQ(app->sql.registered_url(), "sqlite:" + db.string());

  auto lock = inuse::read_in_use(db);
  ASSERT_TRUE(lock);
  EXPECT_EQ(lock->device, inuse::device_id(*app));
  // Taking a lock sets both times to the same moment; a later refresh moves only seen.
  EXPECT_EQ(lock->since, lock->seen);
  // The lock lies beside the company file, named after it with a dot in front and ".inuse" behind:
  // wendrosil.db gives .wendrosil.db.inuse.
  EXPECT_TRUE(fs::exists(app.config_folder() / ".wendrosil.db.inuse"));
  EXPECT_EQ(app->held_lock.get(), db.string());
  app->daily_backups.wait_all();  // made in the background after the open
  EXPECT_EQ(company::list_backup_files(app.data_folder() / "backups" / "wendrosil").size(), 1u);

  auto recent = company::read_recent_companies(*app);
  EXPECT_EQ(recent.last_path, db.string());
  ASSERT_EQ(recent.recent.size(), 1u);
  EXPECT_EQ(recent.recent[0].name, "My Company");

  // The lock is still this computer's own, so letting go at exit deletes its file. The first
  // Watcher test ends with the opposite case, where the lock has passed to another computer and
  // must stay.
  lib::release_at_exit(*app);
  EXPECT_FALSE(fs::exists(app.config_folder() / ".wendrosil.db.inuse"));
}

// The second open gives a record with the same url, so install_record neither unregisters nor
// closes the previous pool; it only registers the new one in its place. The copy in first still
// shares the old pool, which is how the test can see that it stayed open.
TEST(OpenCompany, ReopeningTheOpenFileKeepsItsUrlLockAndSince) {
  TestApp app;
  const fs::path file = app.root() / "Books" / "Books.wendrosil";
  auto first = company::open_company(*app, file, false);
  ASSERT_TRUE(first) << first.error();
  auto lock = inuse::read_in_use(file);
  ASSERT_TRUE(lock);
  auto second = company::open_company(*app, file, false);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(second->url, first->url);
  EXPECT_FALSE(first->pool->closed()) << "the previous record's pool is dropped, not closed, for the same url";
  EXPECT_EQ(app->held_lock.get(), file.string());
  // Taking a lock this computer already holds continues it: since keeps the time of the first
  // open.
  EXPECT_EQ(inuse::read_in_use(file)->since, lock->since);
}

// A lock counts as held until its seen time is 600 seconds old: 590 seconds gives a view, 600 lets
// the open take it over. Each step writes the other computer's record over whatever lock is there,
// so the steps depend on their order.
TEST(OpenCompany, AnotherComputersFreshLockGivesAnInUseViewAStaleOneIsTakenOver) {
  TestApp app;
  const fs::path file = app.root() / "Shared" / "Acme.wendrosil";
  // This open only serves to create the file. Closing the company doesn't release its lock, so
  // release_in_use has to follow for the next open to start with nothing held.
  ASSERT_TRUE(company::open_company(*app, file, false));
  company::close_current_company(*app);
  inuse::release_in_use(*app);
  // Both ages below are counted from this one moment, so time spent in the first open makes the
  // second lock older than 600 seconds but can't make it fresh.
  const std::uint64_t now = inuse::unix_now();

  // Fresh with ten seconds to spare: a loaded machine can take seconds to open.
  ASSERT_TRUE(inuse::write_in_use(file, other_computer(now - 590)));
  auto view = company::open_company(*app, file, false);
  ASSERT_TRUE(view) << view.error();
  EXPECT_TRUE(view->read_only);
  ASSERT_TRUE(view->in_use_by);
  EXPECT_EQ((*view->in_use_by)["computer"], "Other PC");
  // The record of a view names two files: path is the company the user chose, while url points to
  // the copy in the cache folder that is really being read.
  EXPECT_EQ(view->path, file.string());
  EXPECT_NE(view->url, "sqlite:" + file.string());
  EXPECT_FALSE(app->held_lock.get());
  EXPECT_EQ(inuse::read_in_use(file)->device, other_computer(now).device) << "a view leaves the lock alone";

  ASSERT_TRUE(inuse::write_in_use(file, other_computer(now - 600)));
  auto opened = company::open_company(*app, file, false);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_FALSE(opened->read_only);
  auto lock = inuse::read_in_use(file);
  EXPECT_EQ(lock->device, inuse::device_id(*app));
  // The other computer's since was now - 650, so a value of now or later shows that the record was
  // replaced and not merely refreshed.
  EXPECT_GE(lock->since, now) << "taken over: since is now";

  // force opens past a fresh lock of another computer.
  ASSERT_TRUE(inuse::write_in_use(file, other_computer(inuse::unix_now())));
  // With force, open_unlocked doesn't read the lock at all. The record was seen only a moment ago,
  // so without force this same call would give a view.
  auto forced = call_command(*app, "open_company_file", {{"path", file.string()}, {"force", true}});
  ASSERT_TRUE(forced && forced->ok) << forced->value;
  EXPECT_EQ(forced->value["read_only"], false);
  EXPECT_EQ(inuse::read_in_use(file)->device, inuse::device_id(*app));
}

// open_for_changes takes the lock on the new path before it checks the file, so a refusal there
// must give the lock back to the previous path. The cases share one app, so each also starts from
// the state the refusal before it left behind.
TEST(OpenCompany, AFailedOpenLeavesThePreviousCompanyCurrentWithItsLock) {
  TestApp app;
  const fs::path good = app.root() / "Good" / "Good.wendrosil";
  ASSERT_TRUE(company::open_company(*app, good, false));
  struct Case {
    const char* name;
    std::string content;
    const char* error;
  };
  // A file with foreign content is refused as not a company file. An empty file, or one holding
  // nothing but zero bytes, gets the text for a file that hasn't fully arrived.
  const Case cases[] = {
      {"Other.wendrosil", "this is a letter, not a company file......", company::kNotCompanyFileText},
      {"Empty.wendrosil", "", company::kNotFullyHereText},
      {"Zeros.wendrosil", std::string(64, '\0'), company::kNotFullyHereText},
  };
  for (const auto& c : cases) {
    const fs::path bad = app.root() / "Bad" / c.name;
    write_text(bad, c.content);
    auto failed = company::open_company(*app, bad, false);
    ASSERT_FALSE(failed) << c.name;
    EXPECT_EQ(failed.error(), c.error) << c.name;
    EXPECT_EQ(company::company_snapshot(*app)->path, good.string()) << c.name;
    EXPECT_EQ(app->held_lock.get(), good.string()) << c.name;
    EXPECT_TRUE(inuse::read_in_use(good)) << c.name << ": the previous lock stays";
    EXPECT_FALSE(inuse::read_in_use(bad)) << c.name << ": no lock is left on the failed file";
  }
}

// The file is a working SQLite database, so being readable isn't enough to be accepted as a
// company. The refusal must also come before any schema work, which would leave tables in a file
// that belongs to another program.
TEST(OpenCompany, AnotherProgramsDatabaseIsRefusedUntouched) {
  TestApp app;
  const fs::path other = app.root() / "other.sqlite";
  {
    auto pool = db::connect_pool({other, {}, true});
    ASSERT_TRUE(pool);
    {
      // The inner block returns the lease to the pool before the pool is closed.
      auto lease = pool->acquire();
      ASSERT_TRUE((*lease)->exec("CREATE TABLE notes (body TEXT)"));
    }
    pool->close();
  }
  auto failed = company::open_company(*app, other, false);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), company::kNotCompanyFileText);
  auto pool = db::connect_pool({other});
  // The single entry is the notes table created above. Any table or index added by the refused
  // open would raise the count.
  EXPECT_EQ(count(*pool, "SELECT COUNT(*) FROM sqlite_master"), 1);
}

// Calls check_held_lock directly instead of waiting for the watcher thread, and takes it through a
// lock that has aged, one that was deleted and one that another computer took over.
TEST(Watcher, RefreshesItsLockAndLetsGoOnlyOfThePathItRead) {
  TestApp app;
  const fs::path file = app.root() / "W" / "W.wendrosil";
  ASSERT_TRUE(company::open_company(*app, file, false));
  // The daily backup follows the open on a thread of its own and ends with an
  // event: the listener below must not hear it.
  app->daily_backups.wait_all();
  auto lock = *inuse::read_in_use(file);
  // Ageing the lock makes the refresh visible even when the whole test runs within one second: a
  // seen of 1000 is written as 900, and after the check it must be at least 1000 again.
  lock.seen -= 100;
  ASSERT_TRUE(inuse::write_in_use(file, lock));
  inuse::check_held_lock(*app);
  EXPECT_GE(inuse::read_in_use(file)->seen, lock.seen + 100);
  EXPECT_EQ(inuse::read_in_use(file)->since, lock.since);

  // Deleted: written again.
  fs::remove(inuse::lock_path(file));
  // A missing lock file doesn't count as a takeover. The path is still held, so the check writes
  // the lock anew.
  inuse::check_held_lock(*app);
  EXPECT_TRUE(inuse::read_in_use(file));

  // Taken over by another computer: "company-taken", nothing held, lock left.
  std::vector<std::pair<std::string, json>> sent;
  app->events.attach([&](const std::string& name, const json& payload) { sent.emplace_back(name, payload); });
  // The record now names another device, which is what separates a takeover from the deleted file
  // above.
  ASSERT_TRUE(inuse::write_in_use(file, other_computer(inuse::unix_now())));
  inuse::check_held_lock(*app);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first, "company-taken");
  EXPECT_EQ(sent[0].second["user"], "Ann");
  EXPECT_FALSE(app->held_lock.get());
  // Nothing is held any more, so the exit has nothing to release and must not delete the other
  // computer's lock.
  lib::release_at_exit(*app);
  EXPECT_EQ(inuse::read_in_use(file)->user, "Ann");
}

TEST(Watcher, StartsAndStops) {
  TestApp app;
  ASSERT_TRUE(inuse::start_watcher(*app));
  inuse::stop_watcher(*app);
  // A second stop finds the watcher already stopped and must do no harm.
  inuse::stop_watcher(*app);
}

TEST(RecentCompanies, KeepsEightNewestFirstAndRenamesAndForgets) {
  TestApp app;
  // Nine entries go into a list that keeps eight, so /c/1, the oldest, drops out.
  for (int i = 1; i <= 9; ++i) ASSERT_TRUE(company::remember_recent(*app, {"/c/" + std::to_string(i), "C" + std::to_string(i), {}, false}));
  // Remembering a path already listed moves its entry to the front instead of adding a second one.
  // The list becomes 5, 9, 8, 7, 6, 4, 3, 2, which puts /c/2 at index 7.
  ASSERT_TRUE(company::remember_recent(*app, {"/c/5", "Five", {}, false}));
  auto recent = company::read_recent_companies(*app);
  ASSERT_EQ(recent.recent.size(), 8u);
  EXPECT_EQ(recent.recent[0].path, "/c/5");
  EXPECT_EQ(recent.recent[1].path, "/c/9");
  EXPECT_EQ(recent.recent[7].path, "/c/2");
  EXPECT_EQ(recent.last_path, "/c/5");

  auto forgotten = call_command(*app, "forget_recent_company", {{"path", "/c/5"}});
  ASSERT_TRUE(forgotten && forgotten->ok);
  recent = company::read_recent_companies(*app);
  EXPECT_EQ(recent.recent.size(), 7u);
  EXPECT_EQ(recent.last_path, "/c/5") << "forgetting keeps the last path";

  // With no company open there is nothing to rename; the command still succeeds and answers null.
  auto renamed = call_command(*app, "rename_recent_company", {{"name", "Nobody open"}});
  ASSERT_TRUE(renamed && renamed->ok);
  EXPECT_EQ(renamed->value, nullptr);

  // The file as written: compact, keys in order, no shared/account when unshared.
  ASSERT_TRUE(company::write_recent_companies(*app, {"/a", {{"/a", "A", "me at https://x", true}, {"/b", "B", {}, false}}}));
  EXPECT_EQ(*lib::read_text_file(app.config_folder() / "company.json"),
            R"({"path":"/a","recent":[{"account":"me at https://x","name":"A","path":"/a","shared":true},{"name":"B","path":"/b"}]})");
  // Only shared entries of the signed-in account are listed; a missing file is listed with exists false.
  auto listed = call_command(*app, "recent_companies");
  // Nobody is signed in yet, so the shared entry A is held back and only B is listed.
  EXPECT_EQ(listed->value, json::parse(R"([{"exists":false,"name":"B","path":"/b"}])"));
  // The email and the server address, joined by " at ", make up the account identity. It now
  // equals the account recorded for A, so both entries are listed.
  write_text(app.data_folder() / "account.json", R"({"server_url":"https://x","email":"me","name":null})");
  listed = call_command(*app, "recent_companies");
  EXPECT_EQ(listed->value.size(), 2u);
}

// The three texts hold an entry without a name, an entry with the name given twice, and a list
// that is an object instead of an array. One bad entry is enough to empty the whole list, while
// the last path is read separately and survives.
TEST(RecentCompanies, DamagedEntriesEmptyTheListButKeepThePath) {
  const char* texts[] = {R"({"path":"/a","recent":[{"path":"/a"}]})",
                         R"({"path":"/a","recent":[{"path":"/a","name":"A","name":"B"}]})",
                         R"({"path":"/a","recent":{}})"};
  for (const char* text : texts) {
    auto read = company::parse_recent_file(text);
    EXPECT_EQ(read.last_path, "/a") << text;
    EXPECT_TRUE(read.recent.empty()) << text;
  }
  EXPECT_FALSE(company::parse_recent_file("not json").last_path);
}

// A lone 0xE9 byte isn't valid UTF-8, so the path can't be written into company.json. Opening must
// still succeed, because open_for_changes only reports a failure of remember_recent and goes on.
TEST(RecentCompanies, AFileNameThatIsntUtf8OpensButIsntListed) {
  TestApp app;
  const fs::path path = app.root() / "Books" / "Caf\xe9.wendrosil";  // Latin-1, as an old disk may name it
  fs::create_directories(path.parent_path());
  ASSERT_TRUE(company::open_company(*app, app.root() / "Books" / "Acme.wendrosil", false));
  auto opened = company::open_company(*app, path, false);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(opened->path, path.string());
  // The list keeps what it could write: the company opened before.
  const auto recent = company::read_recent_companies(*app);
  EXPECT_EQ(recent.last_path, (app.root() / "Books" / "Acme.wendrosil").string());
  ASSERT_EQ(recent.recent.size(), 1u);
  // Called directly, the same write shows the failure that the open above only reported.
  EXPECT_FALSE(company::remember_recent(*app, {path.string(), "Caf\xe9", {}, false}));
}

// Each call reads the list, changes it and writes it back, so two unguarded calls could overwrite
// each other's entry. Eight threads exactly fill the list: none is dropped by the limit, and a
// smaller count means a lost change. The order depends on the threads and isn't checked.
TEST(RecentCompanies, ConcurrentChangesAreNotLost) {
  TestApp app;
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] { (void)company::remember_recent(*app, {"/p/" + std::to_string(i), "P", {}, false}); });
  // The threads use app, so they must all end before the list is read. A thread destroyed while
  // still joinable would also terminate the program.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(company::read_recent_companies(*app).recent.size(), 8u);
}

TEST(CompanyCommands, NewCompanyFileMakesItsFolderAndNamesTheRecentEntry) {
  TestApp app;
  const fs::path desktop = app.root() / "Desktop";
  fs::create_directories(desktop);
  // The chosen path is only a starting point: the .db ending is replaced and the file gets a
  // folder of its own, so Desktop/Acme.db becomes Desktop/Acme/Acme.wendrosil.
  auto made = call_command(*app, "new_company_file", {{"path", (desktop / "Acme.db").string()}, {"name", "  Acme Ltd  "}});
  ASSERT_TRUE(made && made->ok) << made->value;
  const fs::path file = desktop / "Acme" / "Acme.wendrosil";
  EXPECT_EQ(made->value["path"], file.string());
  // The answered record still carries the starting name. The chosen name, with its outer spaces
  // trimmed, is found in the company row and in the recent entry.
  EXPECT_EQ(made->value["name"], "My Company");
  EXPECT_EQ(made->value["read_only"], false);
  auto pool = company::company_pool(*app);
  {
    auto lease = pool->acquire();
    EXPECT_EQ(*(*lease)->query_value("SELECT name FROM company WHERE id = 1"), "Acme Ltd");
  }
  EXPECT_EQ(company::read_recent_companies(*app).recent.at(0).name, "Acme Ltd");

  // This path already lies in a folder of its own name, so no further folder is added and it meets
  // the file made above.
  auto again = call_command(*app, "new_company_file", {{"path", file.string()}, {"name", "x"}});
  EXPECT_EQ(again->value, "A file with that name already exists. Choose a different name.");
  // One hidden file is enough to make the folder count as occupied; an empty folder of that name
  // would be used.
  write_text(desktop / "Busy" / ".hidden", "x");
  auto busy = call_command(*app, "new_company_file", {{"path", (desktop / "Busy").string()}, {"name", "x"}});
  EXPECT_EQ(busy->value, "There's already a \"Busy\" folder there. Choose a different name or place.");
  // The command has to refuse a missing file itself, because company::open_company creates one, as
  // the tests above rely on.
  auto missing = call_command(*app, "open_company_file", {{"path", (desktop / "nope.wendrosil").string()}});
  EXPECT_EQ(missing->value, "That file doesn't exist.");
}

// A program started from some other folder: every relative path would be
// resolved against it. The test moves there and puts the company and a backup
// in a folder of their own.
class StartedElsewhere : public testing_support::OpenCompanyTest {
 protected:
  // The working folder belongs to the whole process, so the old one is saved before the move and
  // TearDown puts it back; otherwise later tests would run inside this test's folder.
  void SetUp() override {
    saved_ = fs::current_path();
    elsewhere_ = app.root() / "started here";
    fs::create_directories(elsewhere_);
    fs::current_path(elsewhere_);
    open_company_at(app.root() / "Documents" / "Acme" / "Acme.wendrosil");
  }
  void TearDown() override { fs::current_path(saved_); }
  // What the working folder holds: nothing may ever be made there.
  std::vector<std::string> made_elsewhere() const {
    // The walk goes into subfolders too, so a file made under a relative folder such as Books/Walk
    // would also show up.
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(elsewhere_)) names.push_back(entry.path().string());
    return names;
  }
  fs::path saved_, elsewhere_;
};

TEST_F(StartedElsewhere, EveryCommandThatTakesACompanyPathRefusesARelativeOne) {
  // A real backup with a full path leaves the destination as the only fault in the first
  // restore_backup_as case. The second case turns this round, with a full destination and a
  // relative backup path.
  const std::string backup = ok("backup_now").get<std::string>();
  // Read after the backup and compared byte for byte at the end, so a refused command that still
  // touched the recent list would be noticed.
  const std::string recent_before = *lib::read_text_file(app.config_folder() / "company.json");
  // A file of that name in the working folder must not be opened either.
  write_text(elsewhere_ / "Other.wendrosil", "x");
  const auto refusal = [](const std::string& path) {
    return "Choose the place again with its full path (one that starts with \"/\"), not \"" + path + "\".";
  };
  // The shown text is the path as it stands when it is refused. For new_company_file the ending
  // has already been added by then: Books/Walk is reported as Books/Walk.wendrosil.
  struct Case {
    std::string command;
    json args;
    std::string shown;
  } cases[] = {
      {"new_company_file", {{"path", "Walk Test Co.wendrosil"}, {"name", "Walk Test Co"}}, "Walk Test Co.wendrosil"},
      {"new_company_file", {{"path", "Books/Walk"}, {"name", "Walk"}}, "Books/Walk.wendrosil"},
      {"open_company_file", {{"path", "Other.wendrosil"}}, "Other.wendrosil"},
      {"open_company_file", {{"path", ""}}, ""},
      {"save_company_copy", {{"path", "Acme copy.wendrosil"}}, "Acme copy.wendrosil"},
      {"move_company_file", {{"folder", "Moved"}}, "Moved"},
      {"restore_backup_as", {{"backupPath", backup}, {"path", "Restored.wendrosil"}}, "Restored.wendrosil"},
      {"restore_backup_as", {{"backupPath", "x.wendbackup"}, {"path", (app.root() / "R.wendrosil").string()}}, "x.wendbackup"},
      {"restore_backup", {{"backupPath", "x.wendbackup"}}, "x.wendbackup"},
      {"view_backup", {{"backupPath", "x.wendbackup"}}, "x.wendbackup"},
      {"inspect_backup", {{"path", "x.wendbackup"}}, "x.wendbackup"},
      {"forget_recent_company", {{"path", "Other.wendrosil"}}, "Other.wendrosil"},
  };
  for (const auto& c : cases) EXPECT_EQ(refused(c.command, c.args), refusal(c.shown)) << c.command << " " << c.args;

  EXPECT_EQ(made_elsewhere(), std::vector<std::string>{(elsewhere_ / "Other.wendrosil").string()});
  EXPECT_FALSE(fs::exists(app.root() / "R.wendrosil"));
  EXPECT_EQ(company::company_snapshot(*app)->path, company_path.string());
  EXPECT_EQ(*lib::read_text_file(app.config_folder() / "company.json"), recent_before);
  // Calls open_company without a command in front, so its own check of the path must refuse. A
  // file of that name does exist in the working folder, so the refusal can't come from a missing
  // file.
  auto opened = company::open_company(*app, "Other.wendrosil", false);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), refusal("Other.wendrosil"));
}

// company.json written by an older version could hold a path without its
// folder: it is neither listed nor opened at launch, whatever file of that
// name lies in the working folder today.
TEST_F(StartedElsewhere, ARelativeRecentEntryIsLeftOutNeverResolved) {
  write_text(elsewhere_ / "Walk Test Co.wendrosil", "x");
  const std::string acme = company_path.string();
  write_text(app.config_folder() / "company.json",
             R"({"path":"Walk Test Co.wendrosil","recent":[{"name":"Walk Test Co","path":"Walk Test Co.wendrosil"},)"
             R"({"name":"Acme","path":")" + acme + R"("}]})");
  const auto read = company::read_recent_companies(*app);
  EXPECT_FALSE(read.last_path);
  ASSERT_EQ(read.recent.size(), 1u);
  EXPECT_EQ(read.recent[0].path, acme);
  EXPECT_EQ(ok("recent_companies"), json::parse(R"([{"exists":true,"name":"Acme","path":")" + acme + R"("}])"));
  // With the relative last path left out, the launch goes on to the first usable recent entry,
  // which is Acme.
  EXPECT_EQ(*company::company_at_launch(*app), company_path);
}

TEST(CompanyFileNames, ExtensionFolderAndAttachments) {
  EXPECT_EQ(company::with_company_extension("/d/Acme"), "/d/Acme.wendrosil");
  EXPECT_EQ(company::with_company_extension("/d/Books.db"), "/d/Books.wendrosil");
  // The final dot counts as an empty extension and is replaced, so the result has one dot and not
  // two.
  EXPECT_EQ(company::with_company_extension("/d/Acme Inc."), "/d/Acme Inc.wendrosil");
  // A leading dot starts the name and not an extension, so .books is kept whole and the ending is
  // added after it.
  EXPECT_EQ(company::with_company_extension("/d/.books"), "/d/.books.wendrosil");
  EXPECT_EQ(company::with_company_extension("/d/A.wendrosil"), "/d/A.wendrosil");
  EXPECT_EQ(company::attachments_folder("/Books/Acme/Acme.wendrosil"), "/Books/Acme/Acme attachments");
  EXPECT_EQ(company::attachments_folder("/Books/.wendrosil"), "/Books/.wendrosil attachments");
  const fs::path root = testing_support::make_temp_dir("names");
  // A file already inside a folder of its own name stays where it is, so applying the rule twice
  // doesn't nest folders.
  EXPECT_EQ(*company::company_folder_path(root / "Acme" / "Acme.wendrosil"), root / "Acme" / "Acme.wendrosil");
  fs::create_directories(root / "Empty");
  EXPECT_EQ(*company::company_folder_path(root / "Empty.wendrosil"), root / "Empty" / "Empty.wendrosil");
  // A name without a folder has no place of its own to go.
  auto bare = company::company_folder_path("Walk Test Co.wendrosil");
  ASSERT_FALSE(bare);
  EXPECT_EQ(bare.error(), "Choose the place again with its full path (one that starts with \"/\"), not \"Walk Test Co.wendrosil\".");
}

// Only b exists at first. The expected choice moves from the default to b, then to a, and back to
// the default as files and entries change.
TEST(LaunchCompany, PicksTheLastOpenedThenAUsableRecentThenTheDefault) {
  TestApp app;
  const fs::path a = app.root() / "a.wendrosil";
  const fs::path b = app.root() / "b.wendrosil";
  write_text(b, "x");
  EXPECT_EQ(*company::company_at_launch(*app), app.config_folder() / "wendrosil.db");
  ASSERT_TRUE(company::write_recent_companies(*app, {a.string(), {{a.string(), "A", {}, false}, {b.string(), "B", {}, false}}}));
  EXPECT_EQ(*company::company_at_launch(*app), b) << "the last opened file is gone";
  write_text(a, "x");
  EXPECT_EQ(*company::company_at_launch(*app), a);
  // Both files exist, but both entries are now shared and nobody is signed in, so neither may
  // open. That holds for b too, although no account is recorded for it.
  ASSERT_TRUE(company::write_recent_companies(*app, {a.string(), {{a.string(), "A", "x at y", true}, {b.string(), "B", {}, true}}}));
  EXPECT_EQ(*company::company_at_launch(*app), app.config_folder() / "wendrosil.db") << "nobody signed in";
}

TEST(LaunchCompany, ACompanyCutOffBetweenItsEncryptionRenamesIsStillTheOneThatOpens) {
  TestApp app;
  const fs::path a = app.root() / "a.wendrosil";
  const fs::path b = app.root() / "b.wendrosil";
  write_text(b, "x");
  // Killed after the plain file was moved aside, before the encrypted one took its name.
  write_text(fs::path(a.string() + ".plain"), std::string("SQLite format 3\0", 16) + "the books");
  write_text(fs::path(a.string() + ".encrypting"), "half a copy");
  ASSERT_TRUE(company::write_recent_companies(*app, {a.string(), {{a.string(), "A", {}, false}, {b.string(), "B", {}, false}}}));
  // No file named a exists at this point while b does, so a launch that only looked for existing
  // files would pass over a and open b.
  EXPECT_EQ(*company::company_at_launch(*app), a);
  EXPECT_TRUE(fs::exists(a));
  EXPECT_FALSE(fs::exists(fs::path(a.string() + ".encrypting")));
}

}  // namespace
