// The write path: the gate's refusals, a write's change set, commit and
// wake-up, rollback of an abandoned write, and ids from this computer's range.
#include "writes/write_path.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <thread>
#include <vector>

#include "app_state/app_state.hpp"
#include "sync/capture.hpp"
#include "testing/company_fixture.hpp"
#include "testing/test_app.hpp"

namespace writes {
namespace {

using json = nlohmann::ordered_json;
using testing_support::TestCompany;

TEST(SyncWriteGate, RefusesInOrderNoneThenViewOnlyThenReadOnly) {
  testing_support::TestApp app;
  TestCompany company;
  struct Case {
    bool open, read_only, view_only;
    const char* refusal;  // null: the pool is given
  };
  // The row with both flags set fixes the order: View only wins over read-only. The last row is
  // the only one that gets through the gate.
  const Case cases[] = {
      {false, false, false, kNoCompanyOpenText},
      {true, true, true, kViewOnlyText},
      {true, false, true, kViewOnlyText},
      {true, true, false, kReadOnlyText},
      {true, false, false, nullptr},
  };
  for (const auto& c : cases) {
    if (c.open) app->current_company.set(company.open_company(c.read_only, c.view_only));
    else app->current_company.set(std::nullopt);
    // The gate is asked directly first and then through new_row_id, so both have to refuse with
    // the same words.
    auto pool = write_pool(*app);
    if (c.refusal) {
      ASSERT_FALSE(pool);
      EXPECT_EQ(pool.error(), c.refusal);
      // The command answers the same text and reserves nothing.
      auto answer = testing_support::call_command(*app, "new_row_id", {{"table", "payees"}});
      ASSERT_TRUE(answer);
      EXPECT_FALSE(answer->ok);
      EXPECT_EQ(answer->value, c.refusal);
    } else {
      EXPECT_TRUE(pool);
    }
  }
  // Holds over all the rounds: the refused commands reserved nothing, and the round that passes
  // the gate only asks for the pool.
  EXPECT_EQ(company.number("SELECT COUNT(*) FROM sync_ids"), 0);
  // The rounds above compare with the constant itself and wouldn't notice a change of its wording;
  // this spells the text out.
  EXPECT_EQ(std::string(kViewOnlyText),
            "You can view this company's books but not change them: your role is View only. The "
            "owner or an admin can change it in Settings → People.");
}

// Each test gets its own new company and a wake nobody has notified, so counts start from a known
// state and a pending wake can only come from the test's own commit.
class SyncWrite : public ::testing::Test {
 protected:
  // The argument is pasted in after FROM, so it may carry a WHERE clause as well as a table's
  // name.
  std::int64_t count(const std::string& table) {
    return company.number("SELECT COUNT(*) FROM " + table);
  }

  TestCompany company;
  app_state::SyncWake wake;
};

TEST_F(SyncWrite, CommitLeavesNoEmptySetAndWakesTheLoop) {
  auto write = begin_write(company.pool());
  ASSERT_TRUE(write) << write.error();
  ASSERT_TRUE(write->connection().exec("INSERT INTO payees (id, name) VALUES (1, 'Ann')"));
  // Asked on the write's own connection, because the open set is uncommitted and other connections
  // can't see it yet.
  EXPECT_EQ(write->connection().query_value("SELECT COUNT(*) FROM sync_sets WHERE open = 1")->get<int>(), 1);
  // Neither beginning a write nor changing rows wakes the loop; only the commit does, so the loop
  // never looks for changes that could still roll back.
  EXPECT_FALSE(wake.pending());
  auto committed = commit_write(std::move(*write), wake);
  ASSERT_TRUE(committed) << committed.error();
  EXPECT_TRUE(wake.pending());
  EXPECT_EQ(count("payees"), 1);
  EXPECT_EQ(count("sync_sets"), 0);  // not shared: nothing captured, no set kept
}

TEST_F(SyncWrite, SharedWriteKeepsItsClosedSet) {
  // Both the capture switch and the triggers are set up so that the insert below puts a row in
  // sync_outbox. That row is what stops commit_write from deleting the set as empty.
  company.exec("UPDATE sync_state SET capture = 1");
  ASSERT_TRUE(syncing::install_capture_triggers(company.pool()));
  // A set left open by a crash is closed by the next write.
  company.exec("INSERT INTO sync_sets DEFAULT VALUES");
  auto write = begin_write(company.pool());
  ASSERT_TRUE(write);
  ASSERT_TRUE(write->connection().exec("INSERT INTO payees (id, name) VALUES (1, 'Ann')"));
  ASSERT_TRUE(commit_write(std::move(*write), wake));
  EXPECT_EQ(count("sync_sets WHERE open = 1"), 0);
  // The two are the leftover set and this write's own. The leftover has no captured change either,
  // but begin_write closed it, and the commit deletes only empty sets that are still open.
  EXPECT_EQ(count("sync_sets"), 2);
  // The captured change belongs to the set this write opened, which has the higher id, not to the
  // leftover one.
  EXPECT_EQ(company.number("SELECT set_id FROM sync_outbox"),
            company.number("SELECT MAX(id) FROM sync_sets"));
}

// The write goes out of scope without commit_write. The payee, the change set and the id counter
// were all written in its transaction, so one rollback takes back all three.
TEST_F(SyncWrite, AbandonedWriteLeavesNothingAndWakesNothing) {
  {
    auto write = begin_write(company.pool());
    ASSERT_TRUE(write);
    ASSERT_TRUE(write->connection().exec("INSERT INTO payees (id, name) VALUES (1, 'Ann')"));
    ASSERT_TRUE(new_id(*write, "payees"));
  }
  EXPECT_EQ(count("payees"), 0);
  EXPECT_EQ(count("sync_sets"), 0);
  EXPECT_EQ(count("sync_ids"), 0);
  EXPECT_FALSE(wake.pending());
  // The connection went back to the pool outside any transaction.
  auto lease = company.pool().acquire();
  ASSERT_TRUE(lease);
  EXPECT_FALSE(lease->connection().in_transaction());
}

TEST_F(SyncWrite, FailedCommitRollsBackAndWakesNothing) {
  auto write = begin_write(company.pool());
  ASSERT_TRUE(write);
  // A foreign key checked only at commit fails the commit itself.
  ASSERT_TRUE(write->connection().exec(
      "PRAGMA defer_foreign_keys = ON;"
      "INSERT INTO payees (id, name, default_account_id) VALUES (1, 'Ann', 999999)"));
  // The write is moved into commit_write and destroyed with it, so its transaction has ended and
  // its connection is back in the pool before the counts below are read.
  auto committed = commit_write(std::move(*write), wake);
  ASSERT_FALSE(committed);
  EXPECT_EQ(committed.error(), "FOREIGN KEY constraint failed");
  // notify comes after the commit in commit_write, so a failed commit returns before reaching it.
  EXPECT_FALSE(wake.pending());
  EXPECT_EQ(count("payees"), 0);
  EXPECT_EQ(count("sync_sets"), 0);
}

TEST_F(SyncWrite, NewIdsComeFromThisComputersRange) {
  auto lease = company.pool().acquire();
  ASSERT_TRUE(lease);
  auto& connection = lease->connection();
  // A failure is recorded with its text and answered as -1, which no expected id equals, so the
  // test goes on without reading an empty result.
  auto next = [&](const char* table) {
    auto id = syncing::new_id(connection, table);
    EXPECT_TRUE(id) << id.error();
    return id ? *id : -1;
  };
  // A new company already has accounts, so the expected id is worked out from the table. Payees
  // start empty and begin at 1.
  const std::int64_t highest_account = company.number("SELECT MAX(id) FROM accounts");
  EXPECT_EQ(next("accounts"), highest_account + 1);
  EXPECT_EQ(next("payees"), 1);
  EXPECT_EQ(next("payees"), 2);
  // A deleted row's id is not handed out again.
  ASSERT_TRUE(connection.exec("INSERT INTO payees (id, name) VALUES (3, 'Three')"));
  // The last id given was 2, but row 3 now exists, so the next is 4.
  EXPECT_EQ(next("payees"), 4);
  ASSERT_TRUE(connection.exec("DELETE FROM payees WHERE id = 3"));
  // With row 3 gone the table's highest id no longer says what was used; the counter still stands
  // at 4, so 5 follows.
  EXPECT_EQ(next("payees"), 5);
  // A row that arrived with a literal id moves the counter past it; rows of
  // other computers' ranges don't.
  ASSERT_TRUE(connection.exec("INSERT INTO payees (id, name) VALUES (500, 'Literal');"
                              "INSERT INTO payees (id, name) VALUES (1099511627777, 'Computer 1')"));
  // Each computer's range spans 2^40 ids. 1099511627777 is 2^40 + 1, which lies in computer 1's
  // range and is passed over, so the highest id that counts here is 500.
  EXPECT_EQ(next("payees"), 501);

  // Computer 3 starts at the bottom of its own range and keeps its counter.
  ASSERT_TRUE(connection.exec("UPDATE sync_device SET number = 3"));
  // Computer 3's range starts at 3 × 2^40 = 3298534883328, and its first id is one above that.
  EXPECT_EQ(next("tax_rates"), 3'298'534'883'329);
  EXPECT_EQ(next("tax_rates"), 3'298'534'883'330);
  // The counter holds the last id given out, not the next one.
  EXPECT_EQ(company.number("SELECT last_id FROM sync_ids WHERE table_name = 'tax_rates'"),
            3'298'534'883'330);
}

TEST_F(SyncWrite, ARunOfIdsIsWhatOneAtATimeWouldGive) {
  auto lease = company.pool().acquire();
  ASSERT_TRUE(lease);
  auto& connection = lease->connection();
  // Answers the first id of the run, or -1 after recording the failure; the caller counts on from
  // there.
  auto run = [&](std::int64_t count) {
    auto first = syncing::new_ids(connection, "bank_lines", count);
    EXPECT_TRUE(first) << first.error();
    return first ? *first : -1;
  };
  EXPECT_EQ(run(90), 1);  // 1 … 90
  // The counter moved by the whole run, 90, and not by one, so single ids and runs can be mixed.
  EXPECT_EQ(*syncing::new_id(connection, "bank_lines"), 91);
  ASSERT_TRUE(connection.exec("INSERT INTO accounts (id, name, type) VALUES (900, 'Bank', 'asset');"
                              "INSERT INTO bank_lines (id, account_id, external_id, date, amount, description) "
                              "VALUES (200, 900, 'x', '2025-01-01', 1, 'x')"));
  EXPECT_EQ(run(3), 201);  // past a row that arrived with a literal id
  // The run of three is 201, 202 and 203, and the counter stops on its last id.
  EXPECT_EQ(company.number("SELECT last_id FROM sync_ids WHERE table_name = 'bank_lines'"), 203);
  ASSERT_TRUE(connection.exec("INSERT INTO sync_ids (table_name, last_id) VALUES ('bank_imports', 1099511627774)"));
  // The range ends at 2^40 - 1 = 1099511627775, so after 1099511627774 a single id is left. A run
  // of two is refused whole, not cut short.
  EXPECT_FALSE(syncing::new_ids(connection, "bank_imports", 2));
}

TEST_F(SyncWrite, NewIdRefusesTablesThatDontTakeIds) {
  auto lease = company.pool().acquire();
  ASSERT_TRUE(lease);
  // Names must match exactly, capitals included. The last one carries SQL; it is refused as a
  // table name like the others, and the count of accounts below shows that none of it ran.
  for (const char* table : {"audit_log", "settings", "Accounts", "no_such_table",
                            "payees\" WHERE 0; DROP TABLE accounts; --"}) {
    auto id = syncing::new_id(lease->connection(), table);
    ASSERT_FALSE(id) << table;
    EXPECT_EQ(id.error(), std::string("New ") + table + " rows don't take IDs from sync::new_id.");
  }
  EXPECT_EQ(count("sync_ids"), 0);
  EXPECT_GT(count("accounts"), 0);
}

TEST_F(SyncWrite, UsedUpRangeIsRefused) {
  // This is 2^40 - 1, the last id before computer 1's range begins; one more would hand out an id
  // from the other computer's range.
  company.exec("INSERT INTO sync_ids (table_name, last_id) VALUES ('accounts', 1099511627775)");
  {
    auto write = begin_write(company.pool());
    ASSERT_TRUE(write);
    auto id = new_id(*write, "accounts");
    ASSERT_FALSE(id);
    EXPECT_EQ(id.error(), "This computer has used up its IDs for accounts.");
  }  // the failed command abandons its write: the counter rolls back
  EXPECT_EQ(company.number("SELECT last_id FROM sync_ids WHERE table_name = 'accounts'"),
            1099511627775);
}

// The ids are reserved without a row being inserted, so it is the counter alone that makes the
// second answer 2.
TEST_F(SyncWrite, NewRowIdCommandReservesAnIdAtOnce) {
  testing_support::TestApp app;
  app->current_company.set(company.open_company());
  auto answer = testing_support::call_command(*app, "new_row_id", {{"table", "payees"}});
  ASSERT_TRUE(answer);
  ASSERT_TRUE(answer->ok) << answer->value;
  EXPECT_EQ(answer->value, json(1));
  answer = testing_support::call_command(*app, "new_row_id", {{"table", "payees"}});
  EXPECT_EQ(answer->value, json(2));
  // The command opens no write, so there is no change set and nothing to wake the loop for. The
  // wake checked next is the app's own, not the fixture's.
  EXPECT_EQ(count("sync_sets"), 0);
  EXPECT_FALSE(app->sync_wake.pending());

  answer = testing_support::call_command(*app, "new_row_id", {{"table", "audit_log"}});
  EXPECT_FALSE(answer->ok);
  EXPECT_EQ(answer->value, "New audit_log rows don't take IDs from sync::new_id.");
}

TEST_F(SyncWrite, NewRowIdCommandReservesARunOfIds) {
  testing_support::TestApp app;
  app->current_company.set(company.open_company());
  auto answer = testing_support::call_command(*app, "new_row_id", {{"table", "payees"}, {"count", 500}});
  ASSERT_TRUE(answer);
  ASSERT_TRUE(answer->ok) << answer->value;
  EXPECT_EQ(answer->value, json(1));
  answer = testing_support::call_command(*app, "new_row_id", {{"table", "payees"}});
  // The run took 1 to 500, so the next single id is 501.
  EXPECT_EQ(answer->value, json(501));
  // 0 and 100,001 lie just outside the permitted range on either side.
  for (const int count : {0, -3, 100'001}) {
    answer = testing_support::call_command(*app, "new_row_id", {{"table", "payees"}, {"count", count}});
    EXPECT_FALSE(answer->ok);
    EXPECT_EQ(answer->value, "Ask for between 1 and 100,000 new IDs at once.");
  }
  answer = testing_support::call_command(*app, "new_row_id", {{"table", "payees"}});
  // The three refused requests came between 501 and this one and left the counter alone.
  EXPECT_EQ(answer->value, json(502));
}

}  // namespace
}  // namespace writes

namespace writes {
namespace {

// Sixteen writes at once on connections that give up on a locked database
// after 20 ms, far less than the queue of writes takes: SQLite's own waiting
// would refuse some of them with "database is locked"; taking turns, every
// one commits.
TEST(SyncWriteTurns, WritersAtOnceAllCommitInTurn) {
  TestCompany company;
  // The threads share this one pool, since turns are taken per pool. Its short timeout replaces
  // the usual one so that waiting inside SQLite can't hide a missing turn.
  auto options = testing_support::company_connect_options(company.path());
  options.busy_timeout = std::chrono::milliseconds(20);
  auto pool = db::connect_pool(options);
  ASSERT_TRUE(pool) << pool.error();
  app_state::SyncWake wake;
  // One slot for each writer, made before the threads start: each thread touches only its own
  // slot, so no lock is needed.
  std::vector<std::string> failures(16);
  std::vector<std::thread> writers;
  for (std::size_t i = 0; i < failures.size(); ++i)
    writers.emplace_back([&, i] {
      auto done = in_write(wake, *pool, [&](Write& write) -> lib::Status {
        auto inserted = write.connection().exec("INSERT INTO payees (name) VALUES ('Writer " + std::to_string(i) + "')");
        // The transaction is still open here and holds the write lock. Sixteen turns of 30 ms add
        // up to at least 480 ms, far beyond the 20 ms timeout.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        return inserted;
      });
      if (!done) failures[i] = done.error();
    });
  // The slots may be read only after every thread has ended.
  for (auto& writer : writers) writer.join();
  for (const auto& failure : failures) EXPECT_EQ(failure, "");
  EXPECT_EQ(company.number("SELECT COUNT(*) FROM payees WHERE name LIKE 'Writer %'"), 16);
}

}  // namespace
}  // namespace writes
