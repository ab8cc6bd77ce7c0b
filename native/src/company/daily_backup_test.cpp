// The daily backup made after the open has answered: the open doesn't wait
// for it, it holds the books as they stood at the open even when a save comes
// right after, saves go on while it is made, and
// its failure is recorded with the backup's own text.
#include "company/daily_backup.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>

#include "app_state/app_state.hpp"
#include "cipher/conversion.hpp"
#include "cipher/header.hpp"
#include "cipher/keys.hpp"
#include "company/backups.hpp"
#include "company/connect.hpp"
#include "company/open.hpp"
#include "file_vfs/file_vfs.hpp"
#include "testing/test_app.hpp"

namespace company {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using testing_support::call_command;
using testing_support::TestApp;

// Holds the background work at one step until released, and says whether it
// got there.
// Holds the background backup at one step until released. The backup's
// thread may still be leaving the hold after the test has ended, so what it
// waits on is shared with it rather than kept in this object.
class BackupHold {
 public:
  explicit BackupHold(DailyBackupStep at) {
    hold_daily_backup_for_tests([state = state_, at](DailyBackupStep step) {
      if (step != at) return;
      std::unique_lock lock(state->mutex);
      state->reached = true;
      state->changed.notify_all();
      state->changed.wait(lock, [&] { return state->released; });
    });
  }
  ~BackupHold() {
    release();
    hold_daily_backup_for_tests(nullptr);
  }
  bool wait_reached() {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, std::chrono::seconds(30), [this] { return state_->reached; });
  }
  void release() {
    std::lock_guard lock(state_->mutex);
    state_->released = true;
    state_->changed.notify_all();
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool reached = false, released = false;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

void exec_on(const db::Pool& pool, const std::string& sql) {
  auto lease = pool.acquire();
  ASSERT_TRUE(lease) << lease.error();
  auto done = (*lease)->exec(sql);
  ASSERT_TRUE(done) << done.error();
}

std::int64_t payees_named(const fs::path& file, const std::string& name) {
  auto options = company_connect_options(file);
  EXPECT_TRUE(options) << options.error();
  if (!options) return -1;
  options->read_only = true;
  auto connection = db::connect(*options);
  EXPECT_TRUE(connection) << connection.error();
  if (!connection) return -1;
  auto count = connection->query_value("SELECT COUNT(*) FROM payees WHERE name = '" + name + "'");
  EXPECT_TRUE(count) << count.error();
  return count ? count->get<std::int64_t>() : -1;
}

// A company file that has been opened once, with a payee, and whose daily
// backup isn't made yet; optionally protected by a key that is on this
// computer.
fs::path books_due_for_backup(TestApp& app, bool protect) {
  const fs::path file = app.root() / "Books" / "Acme.wendrosil";
  auto opened = open_company(*app, file, false);
  EXPECT_TRUE(opened) << opened.error();
  exec_on(*opened->pool, "INSERT INTO payees (name) VALUES ('Before the open')");
  app->daily_backups.wait_all();
  close_current_company(*app);
  std::error_code ignored;
  fs::remove_all(app.data_folder() / "backups", ignored);
  if (protect) {
    cipher::Key key{};
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i * 5 + 3);
    cipher::Unlock unlock;
    unlock.key_id = "k-daily-backup-test";
    unlock.check = cipher::make_key_check(key);
    unlock.holders.push_back({"password", std::nullopt, "c2FsdA==", "d3JhcHBlZA=="});
    EXPECT_TRUE(cipher::encrypt_file_in_place(file, key, unlock));
    cipher::remember_company_key(unlock.key_id, key);
  }
  return file;
}

TEST(DailyBackup, AnswersFirstAndHoldsTheBooksAsOfTheOpenWhileSavesGoOn) {
  struct Case {
    const char* name;
    bool protect;
  };
  // Held once the snapshot is taken and before the backup has read
  // anything: a save goes through meanwhile, and changes what the backup has
  // still to read, yet doesn't reach it.
  const Case cases[] = {
      {"protected file", true},
      {"plain file", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestApp app;
    const fs::path file = books_due_for_backup(app, c.protect);
    const fs::path folder = app.data_folder() / "backups" / "Acme";
    BackupHold hold(DailyBackupStep::compacting);

    auto opened = open_company(*app, file, false);
    ASSERT_TRUE(opened) << opened.error();
    ASSERT_TRUE(hold.wait_reached());
    auto state = call_command(*app, "daily_backup_state");
    ASSERT_TRUE(state && state->ok);
    EXPECT_EQ(state->value, json({{"running", true}, {"made", nullptr}, {"failure", nullptr}}));
    EXPECT_TRUE(list_backup_files(folder).empty()) << "the open answered before its backup was made";

    // A row that was there at the open is changed, and one is added.
    auto saved = std::async(std::launch::async, [&] {
      exec_on(*opened->pool, "UPDATE payees SET name = 'Renamed after the open' WHERE name = 'Before the open'");
      exec_on(*opened->pool, "INSERT INTO payees (name) VALUES ('After the open')");
    });
    EXPECT_EQ(saved.wait_for(std::chrono::seconds(20)), std::future_status::ready)
        << "a save waited for the backup";
    EXPECT_TRUE(call_command(*app, "daily_backup_state")->value["running"]) << "the backup ended under its hold";
    hold.release();
    saved.get();
    app->daily_backups.wait_all();

    state = call_command(*app, "daily_backup_state");
    ASSERT_TRUE(state && state->ok);
    EXPECT_EQ(state->value["running"], false);
    EXPECT_EQ(state->value["failure"], nullptr);
    const auto backups = list_backup_files(folder);
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(state->value["made"], backups[0].path);
    EXPECT_TRUE(backups[0].file_name.ends_with(" daily.wendbackup")) << backups[0].file_name;
    EXPECT_EQ(cipher::read_company_header(backups[0].location).has_header(), c.protect);
    EXPECT_EQ(payees_named(backups[0].location, "Before the open"), 1);
    EXPECT_EQ(payees_named(backups[0].location, "Renamed after the open"), 0);
    EXPECT_EQ(payees_named(backups[0].location, "After the open"), 0);
    EXPECT_EQ(payees_named(file, "Renamed after the open"), 1);
    EXPECT_EQ(payees_named(file, "After the open"), 1);
    // Nothing but the backup is left in the folder: the snapshot's store is gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  }
}

// The backup is made from the snapshot taken at the open: a protected file's
// backup carries the header of the open even when the file has gone
// meanwhile.
TEST(DailyBackup, AProtectedCompanyMovedAwayBeforeCompactingStillGetsABackupThatOpens) {
  TestApp app;
  const fs::path file = books_due_for_backup(app, true);
  const fs::path folder = app.data_folder() / "backups" / "Acme";
  {
    BackupHold hold(DailyBackupStep::compacting);
    ASSERT_TRUE(open_company(*app, file, false));
    ASSERT_TRUE(hold.wait_reached());
    fs::rename(file, file.parent_path() / "Moved.wendrosil");
  }
  app->daily_backups.wait_all();
  const auto backups = list_backup_files(folder);
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_TRUE(cipher::read_company_header(backups[0].location).has_header());
  EXPECT_EQ(payees_named(backups[0].location, "Before the open"), 1);
}

TEST(DailyBackup, AFailureIsRecordedWithTheBackupsTextAndTheCompanyStaysOpen) {
  TestApp app;
  const fs::path file = books_due_for_backup(app, false);
  // A file where the backups folder should be: the folder can't be made.
  const fs::path folder = app.data_folder() / "backups" / "Acme";
  fs::create_directories(folder.parent_path());
  std::ofstream(folder) << "in the way";
  std::error_code expected;
  fs::create_directories(folder, expected);
  ASSERT_TRUE(expected);

  auto opened = open_company(*app, file, false);
  ASSERT_TRUE(opened) << opened.error();
  app->daily_backups.wait_all();
  auto state = call_command(*app, "daily_backup_state");
  ASSERT_TRUE(state && state->ok);
  EXPECT_EQ(state->value, json({{"running", false}, {"made", nullptr}, {"failure", expected.message()}}));
  EXPECT_EQ(app_state::company_snapshot(*app)->path, file.string());
  exec_on(*opened->pool, "INSERT INTO payees (name) VALUES ('Still open')");
}

TEST(DailyBackup, ASecondOpenWhileItRunsMakesNoSecondBackupAndNoneIsDueAfter) {
  TestApp app;
  const fs::path file = books_due_for_backup(app, false);
  const fs::path folder = app.data_folder() / "backups" / "Acme";
  {
    BackupHold hold(DailyBackupStep::compacting);
    ASSERT_TRUE(open_company(*app, file, false));
    ASSERT_TRUE(hold.wait_reached());
    ASSERT_TRUE(open_company(*app, file, false));
  }
  app->daily_backups.wait_all();
  EXPECT_EQ(list_backup_files(folder).size(), 1u);
  ASSERT_TRUE(open_company(*app, file, false));
  app->daily_backups.wait_all();
  EXPECT_EQ(list_backup_files(folder).size(), 1u);
}

}  // namespace
}  // namespace company
