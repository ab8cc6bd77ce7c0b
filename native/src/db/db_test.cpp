/*
 * Runs statements, JSON binding, connections, transactions, the pool and the SQL helpers against
 * the real SQLite library. Some tests use a private in-memory database, others a file under a
 * temporary directory that several connections can open. Helpers report trouble with EXPECT, which
 * lets the test go on, while ASSERT guards results that the following lines depend on. Many checks
 * compare whole error sentences, so rewording a message in the database code means changing it
 * here too.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "db/connection.hpp"
#include "db/pool.hpp"
#include "db/sql.hpp"
#include "db/statement.hpp"
#include "db/transaction.hpp"
#include "testing/sql_checks.hpp"
#include "testing/temp_home.hpp"

namespace {

using json = nlohmann::ordered_json;

// Each call gives a separate empty database that disappears with its connection, so tests can't
// see one another's tables.
db::Connection open_memory() {
  auto connection = db::Connection::open(":memory:");
  EXPECT_TRUE(connection.ok()) << connection.error();
  return std::move(connection).value();
}

// Nothing is opened here. Foreign keys must be switched on per connection for the deferred check
// in DbTransaction to bite, and the DELETE journal mode is what makes a reader block a writer's
// commit in the lock test.
db::ConnectOptions file_options(const std::string& name) {
  db::ConnectOptions options;
  options.path = testing_support::make_temp_dir("db") / name;
  options.create_if_missing = true;
  options.pragma("foreign_keys", "ON").pragma("journal_mode", "DELETE");
  return options;
}

// Without values, select gets a JSON null. After a failure the helper returns null, so a
// comparison with an expected list fails as well instead of crashing.
json select_rows(db::Connection& connection, const std::string& sql, const json& values = {}) {
  auto rows = db::select(connection, sql, values);
  EXPECT_TRUE(rows.ok()) << rows.error();
  return rows.ok() ? *rows : json();
}

using testing_support::exec_ok;

// The table name is pasted into the SQL, so pass only fixed names. The -1 after a failure can't
// match a real count.
std::int64_t count_rows(db::Connection& connection, const std::string& table) {
  auto value = connection.query_value("SELECT COUNT(*) FROM " + table);
  EXPECT_TRUE(value.ok()) << value.error();
  return value.ok() ? value->get<std::int64_t>() : -1;
}

// ---- Statements and binding by number

TEST(DbStatement, BindsParametersByTheirNumber) {
  // The nested braces in expected become a JSON object, because each inner pair starts with a
  // string.
  struct Case {
    const char* sql;
    json expected;
  };
  // SQLite numbers "$N" by first appearance; the statement must not. Rows keep
  // the columns in the order the SELECT names them.
  const Case cases[] = {
      {"SELECT $1 AS a, $2 AS b", {{"a", "one"}, {"b", "two"}}},
      {"SELECT $2 AS b, $1 AS a", {{"b", "two"}, {"a", "one"}}},
      {"SELECT $2 AS b, $1 AS a, $1 || $2 AS ab, $1 AS a2",
       {{"b", "two"}, {"a", "one"}, {"ab", "onetwo"}, {"a2", "one"}}},
      {"SELECT ?2 AS b, ?1 AS a", {{"b", "two"}, {"a", "one"}}},
      {"SELECT ? AS a, ? AS b", {{"a", "one"}, {"b", "two"}}},
      {"SELECT :2 AS b, @1 AS a", {{"b", "two"}, {"a", "one"}}},
  };
  db::Connection connection = open_memory();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    auto statement = connection.prepare(c.sql);
    ASSERT_TRUE(statement.ok()) << statement.error();
    // Repeated use doesn't add parameters: the third case writes $1 three times and still counts
    // two.
    EXPECT_EQ(statement->parameter_count(), 2);
    // In "SELECT $2 AS b, $1 AS a" SQLite's own index 1 belongs to $2; binding by that index would
    // put "one" into b.
    ASSERT_TRUE(statement->bind_text(1, "one").ok());
    ASSERT_TRUE(statement->bind_text(2, "two").ok());
    auto row = statement->step();
    ASSERT_TRUE(row.ok() && *row);
    // ordered_json compares members in order, so this checks the column order as well as the
    // values.
    EXPECT_EQ(statement->row_json(), c.expected);
  }
}

TEST(DbStatement, RefusesNumbersAndNamesItCannotBind) {
  db::Connection connection = open_memory();
  auto statement = connection.prepare("SELECT $1");
  ASSERT_TRUE(statement.ok());
  auto status = statement->bind_int64(3, 1);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "This SQL has no parameter $3.");

  // A named parameter prepares without complaint; it is refused only when a list is bound, since a
  // list can match parameters by number alone.
  auto named = connection.prepare("SELECT :name");
  ASSERT_TRUE(named.ok());
  auto all = named->bind_all(json::array({1}));
  ASSERT_FALSE(all.ok());
  EXPECT_EQ(all.error(), "The SQL parameter :name has no number; write parameters as $1, $2 and so on.");
}

TEST(DbStatement, BindAllLeavesMissingValuesNullAndIgnoresExtras) {
  db::Connection connection = open_memory();
  // SQLite reads an unbound parameter as NULL, which is why a short list needs no padding.
  EXPECT_EQ(select_rows(connection, "SELECT $1 AS a, $2 AS b", json::array({7})),
            json::parse(R"([{"a":7,"b":null}])"));
  EXPECT_EQ(select_rows(connection, "SELECT $1 AS a", json::array({7, 8, 9})),
            json::parse(R"([{"a":7}])"));
}

TEST(DbStatement, RowsAsJsonFollowTheStoredTypes) {
  db::Connection connection = open_memory();
  auto statement =
      connection.prepare("SELECT 1 AS i, -2.5 AS r, 'Grünwald' AS t, x'00ff10' AS b, "
                         "x'' AS e, NULL AS n, 9223372036854775807 AS big");
  ASSERT_TRUE(statement.ok());
  ASSERT_TRUE(*statement->step());
  // An empty blob must give an empty list, not null, and the largest 64-bit integer must keep its
  // last digit, which a detour through a double would lose.
  EXPECT_EQ(statement->row_json(), json::parse(R"({"i":1,"r":-2.5,"t":"Grünwald","b":[0,255,16],
                                                  "e":[],"n":null,"big":9223372036854775807})"));
  // JSON equality takes 1 and 1.0 as equal, so the comparison above wouldn't notice a changed
  // number type.
  EXPECT_TRUE(statement->row_json()["i"].is_number_integer());
  EXPECT_TRUE(statement->row_json()["r"].is_number_float());
}

TEST(DbStatement, BlobsRoundTripIncludingEmpty) {
  db::Connection connection = open_memory();
  // The empty vector is the delicate case: its data pointer may be null, and SQLite binds a null
  // blob pointer as NULL. The typeof column would then say "null".
  for (const std::vector<std::uint8_t>& bytes :
       {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{0, 1, 254, 255}}) {
    auto statement = connection.prepare("SELECT typeof($1), $1");
    ASSERT_TRUE(statement.ok());
    ASSERT_TRUE(statement->bind_blob(1, bytes).ok());
    ASSERT_TRUE(*statement->step());
    EXPECT_EQ(statement->column_text(0), "blob");
    // $1 appears twice in the SQL, and the one bind fills both places.
    EXPECT_EQ(statement->column_blob(1), bytes);
  }
}

TEST(DbStatement, StepFailureCarriesSqliteText) {
  db::Connection connection = open_memory();
  exec_ok(connection, "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT UNIQUE)");
  exec_ok(connection, "INSERT INTO t (name) VALUES ('a')");
  // Preparing succeeds because the duplicate shows only when the row is inserted; the unknown
  // table further down already fails at prepare.
  auto statement = connection.prepare("INSERT INTO t (name) VALUES ($1)");
  ASSERT_TRUE(statement.ok());
  ASSERT_TRUE(statement->bind_text(1, "a").ok());
  auto status = statement->run();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "UNIQUE constraint failed: t.name");

  auto bad = connection.prepare("SELECT * FROM nowhere");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "no such table: nowhere");
}

// ---- bind_json

TEST(DbBindJson, BindsEachJsonKindAsItsSqlValue) {
  struct Case {
    const char* json_text;
    const char* sql_type;
    json stored;
  };
  // The integer cases sit at the edges of SQLite's signed 64-bit range: 9223372036854775807 is the
  // last that fits, and one more is stored as a real. A whole number written as 2.0 or 1e3 stays
  // real, booleans become 1 and 0, and lists and objects become compact JSON text.
  const Case cases[] = {
      {"null", "null", nullptr},
      {"true", "integer", 1},
      {"false", "integer", 0},
      {"42", "integer", 42},
      {"-7", "integer", -7},
      {"9223372036854775807", "integer", 9223372036854775807LL},
      {"-9223372036854775808", "integer", std::numeric_limits<std::int64_t>::min()},
      {"9223372036854775808", "real", 9223372036854775808.0},
      {"18446744073709551615", "real", 18446744073709551615.0},
      {"1.5", "real", 1.5},
      {"2.0", "real", 2.0},
      {"1e3", "real", 1000.0},
      {"\"text\"", "text", "text"},
      {"\"\"", "text", ""},
      {"[1, \"a\", null]", "text", "[1,\"a\",null]"},
      {"{\"b\": 1, \"a\": [true]}", "text", "{\"b\":1,\"a\":[true]}"},  // members keep their order
  };
  db::Connection connection = open_memory();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json_text);
    auto statement = connection.prepare("SELECT typeof($1), $1");
    ASSERT_TRUE(statement.ok());
    ASSERT_TRUE(statement->bind_json(1, json::parse(c.json_text)).ok());
    ASSERT_TRUE(*statement->step());
    // Checked apart from the value, because 1000 stored as an integer would still equal 1000.0
    // below.
    EXPECT_EQ(statement->column_text(0), c.sql_type);
    EXPECT_EQ(statement->column_json(1), c.stored);
  }
}

TEST(DbBindJson, PositionalBindingTakesTheNextParameter) {
  db::Connection connection = open_memory();
  auto statement = connection.prepare("SELECT ? AS a, ? AS b");
  ASSERT_TRUE(statement.ok());
  ASSERT_TRUE(statement->bind_json(json("x")).ok());
  ASSERT_TRUE(statement->bind_json(json(2)).ok());
  // The refused third value leaves the first two bound, as the row below shows.
  EXPECT_FALSE(statement->bind_json(json(3)).ok());  // there is no third
  ASSERT_TRUE(*statement->step());
  EXPECT_EQ(statement->row_json(), json::parse(R"({"a":"x","b":2})"));

  statement->reset();  // numbering starts again
  ASSERT_TRUE(statement->bind_json(json("y")).ok());
  ASSERT_TRUE(*statement->step());
  // Only the first value was bound again. b is still 2 because resetting a statement keeps its
  // bound values.
  EXPECT_EQ(statement->row_json(), json::parse(R"({"a":"y","b":2})"));
}

// ---- Connections

TEST(DbConnect, RunsThePragmasOnEveryConnection) {
  auto options = file_options("books.db");
  auto connection = db::connect(options);
  ASSERT_TRUE(connection.ok()) << connection.error();
  EXPECT_EQ(*connection->query_value("PRAGMA foreign_keys"), 1);
  // SQLite reports the mode in lower case, though it was set as "DELETE".
  EXPECT_EQ(*connection->query_value("PRAGMA journal_mode"), "delete");
  // This one isn't among the options; Connection::open sets it for every connection.
  EXPECT_EQ(*connection->query_value("PRAGMA cipher_log_source"), "NONE");
}

TEST(DbConnect, FailuresAreSqliteSentences) {
  auto options = file_options("missing.db");
  // Without the create flag SQLite won't make the file, so opening fails instead of leaving an
  // empty database behind.
  options.create_if_missing = false;
  auto missing = db::connect(options);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "unable to open database file");

  options.create_if_missing = true;
  // This temporary connection makes the file and closes at once; a read-only open couldn't create
  // it.
  ASSERT_TRUE(db::connect(options).ok());
  options.read_only = true;
  options.pragmas.clear();
  auto read_only = db::connect(options);
  ASSERT_TRUE(read_only.ok()) << read_only.error();
  auto write = read_only->exec("CREATE TABLE t (x)");
  ASSERT_FALSE(write.ok());
  EXPECT_EQ(write.error(), "attempt to write a readonly database");
}

TEST(DbConnect, WriteToAMovedFileNamesItsCode) {
  auto options = file_options("books.db");
  auto connection = db::connect(options);
  ASSERT_TRUE(connection.ok());
  exec_ok(*connection, "CREATE TABLE t (x)");
  // The open connection still has the same file, but its path no longer leads there, which SQLite
  // notices before it writes.
  std::filesystem::rename(options.path, options.path.string() + ".moved");
  // The expected code 1032 is SQLITE_READONLY_DBMOVED: SQLITE_READONLY, 8, in the low byte plus 4
  // * 256. failure_of adds it to the text for this case alone.
  auto write = connection->exec("INSERT INTO t VALUES (1)");
  ASSERT_FALSE(write.ok());
  // The opener looks for the code to wait for a file that is still arriving.
  EXPECT_EQ(write.error(), "attempt to write a readonly database (code: 1032)");
}

// A connection waits for another's lock until its busy timeout, then gives
// up; a writer that waits for the file's readers notes it where it was told.
TEST(DbConnect, WaitsForALockUntilItsTimeoutAndNotesAWritersWait) {
  auto options = file_options("books.db");
  auto reader = db::connect(options);
  ASSERT_TRUE(reader.ok()) << reader.error();
  exec_ok(*reader, "CREATE TABLE t (x); INSERT INTO t VALUES (1), (2)");
  // Only the writer, opened after this line, gets the short timeout; the reader keeps the default
  // of 5000 ms.
  options.busy_timeout = std::chrono::milliseconds(200);
  auto writer = db::connect(options);
  ASSERT_TRUE(writer.ok()) << writer.error();
  auto waits = std::make_shared<db::WriterWaits>();
  writer->report_writer_waits_to(waits);

  // The reader holds the file while its statement is part-way through.
  auto reading = reader->prepare("SELECT x FROM t");
  ASSERT_TRUE(reading.ok());
  ASSERT_TRUE(*reading->step());
  exec_ok(*writer, "BEGIN");
  // The insert succeeds beside the reader, since in this journal mode one writer may prepare
  // changes while others read. Only the commit needs the file to itself.
  exec_ok(*writer, "INSERT INTO t VALUES (3)");
  const auto started = std::chrono::steady_clock::now();
  auto commit = writer->exec("COMMIT");
  const auto waited = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(commit.ok());
  // exec passes on SQLite's own wording; kBusyText appears only through without_busy_text or
  // in_plain_words.
  EXPECT_EQ(commit.error(), "database is locked");
  // The handler gives up only once the full 200 ms have passed. The upper bound shows that the
  // default of 5 seconds wasn't used.
  EXPECT_GE(waited, std::chrono::milliseconds(200));
  EXPECT_LT(waited, std::chrono::seconds(5));
  EXPECT_TRUE(waits->writer_waiting(std::chrono::steady_clock::now()));

  // Once the read is over the commit goes through, and the note goes stale.
  reading->reset();
  // A commit refused as busy leaves its transaction open, so the same COMMIT can simply be tried
  // again.
  exec_ok(*writer, "COMMIT");
  // No call here withdraws the note; sleeping for twice kFresh lets it expire by age.
  std::this_thread::sleep_for(db::WriterWaits::kFresh * 2);
  EXPECT_FALSE(waits->writer_waiting(std::chrono::steady_clock::now()));
}

TEST(DbConnect, LinkedSqlcipherIsVersionFour) { EXPECT_TRUE(db::cipher_version_ok()); }

// ---- Transactions

class DbTransaction : public ::testing::Test {
 protected:
  // Replaces the placeholder with a file database. The foreign key is deferred, so a row with an
  // unknown parent can be inserted and is refused only at COMMIT.
  void SetUp() override {
    auto opened = db::connect(file_options("books.db"));
    ASSERT_TRUE(opened.ok()) << opened.error();
    connection = std::move(opened).value();
    exec_ok(connection, "CREATE TABLE t (id INTEGER PRIMARY KEY, parent INTEGER REFERENCES t(id) "
                        "DEFERRABLE INITIALLY DEFERRED)");
  }
  // Connection has no default constructor, so the member starts as an in-memory one; the move
  // assignment in SetUp closes it.
  db::Connection connection = open_memory();
};

// Row 1 is committed, row 2 rolled back and row 3 dropped with its transaction, so only row 1 may
// remain. The blocks matter: leaving the last one runs the destructor that has to end its
// transaction.
TEST_F(DbTransaction, CommitKeepsAndRollbackOrDropDiscards) {
  {
    auto tx = db::Transaction::begin(connection);
    ASSERT_TRUE(tx.ok()) << tx.error();
    exec_ok(connection, "INSERT INTO t (id) VALUES (1)");
    ASSERT_TRUE(tx->commit().ok());
  }
  {
    auto tx = db::Transaction::begin(connection, db::BeginMode::Deferred);
    ASSERT_TRUE(tx.ok());
    exec_ok(connection, "INSERT INTO t (id) VALUES (2)");
    ASSERT_TRUE(tx->rollback().ok());
  }
  {
    auto tx = db::Transaction::begin(connection);
    ASSERT_TRUE(tx.ok());
    exec_ok(connection, "INSERT INTO t (id) VALUES (3)");
    // dropped without commit
  }
  EXPECT_FALSE(connection.in_transaction());
  EXPECT_EQ(select_rows(connection, "SELECT id FROM t"), json::parse(R"([{"id":1}])"));
}

TEST_F(DbTransaction, FailedCommitRollsBack) {
  auto tx = db::Transaction::begin(connection);
  ASSERT_TRUE(tx.ok());
  exec_ok(connection, "INSERT INTO t (id) VALUES (1)");
  exec_ok(connection, "INSERT INTO t (id, parent) VALUES (2, 99)");  // checked at COMMIT
  auto status = tx->commit();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "FOREIGN KEY constraint failed");
  // SQLite itself keeps the transaction open when a deferred foreign key fails at COMMIT, so
  // commit() must roll back for this to hold.
  EXPECT_FALSE(connection.in_transaction());
  // Row 1 was valid but belongs to the same transaction, so it goes too.
  EXPECT_EQ(count_rows(connection, "t"), 0);
}

TEST_F(DbTransaction, SecondBeginOnTheSameConnectionFails) {
  auto tx = db::Transaction::begin(connection);
  ASSERT_TRUE(tx.ok());
  auto nested = db::Transaction::begin(connection);
  ASSERT_FALSE(nested.ok());
  EXPECT_EQ(nested.error(), "cannot start a transaction within a transaction");
  // The failed begin must not roll back on its way out, or it would end the outer transaction.
  EXPECT_TRUE(connection.in_transaction());  // the first is untouched
}

// ---- Pool

TEST(DbPool, ConcurrentWritersAllSucceed) {
  auto options = file_options("books.db");
  auto pool = db::connect_pool(options, db::PoolOptions{.max_connections = 8});
  ASSERT_TRUE(pool.ok()) << pool.error();
  {
    auto lease = pool->acquire();
    ASSERT_TRUE(lease.ok());
    exec_ok(lease->connection(), "CREATE TABLE t (id INTEGER PRIMARY KEY, thread INTEGER, n INTEGER)");
  }
  constexpr int kThreads = 8;
  constexpr int kWritesEach = 25;
  std::vector<std::string> failures;
  // Guards failures, which all the threads share; they record texts there and leave the checking
  // to the main thread.
  std::mutex failures_mutex;
  std::vector<std::thread> threads;
  for (int thread = 0; thread < kThreads; ++thread) {
    // The thread number is captured by value because the loop changes it while threads run. The
    // references stay valid because every thread is joined before the test's locals go.
    threads.emplace_back([&, thread] {
      // Returns nothing, so "return record(...)" notes the text and ends that thread's work in one
      // step.
      auto record = [&](const std::string& text) {
        std::lock_guard lock(failures_mutex);
        failures.push_back(text);
      };
      for (int n = 0; n < kWritesEach; ++n) {
        // Writers take their turn, as the write path's do: a deferred
        // transaction asking for the write lock while another writer commits
        // is refused at once by SQLite, whatever the busy timeout.
        auto turn = pool->writer_turn();
        if (!turn) return record(turn.error());
        // Leased after the turn, so a thread waiting for its turn holds no connection. Locals are
        // destroyed in reverse order: the transaction ends first, then the lease goes back, then
        // the turn passes on, also on an early return.
        auto lease = pool->acquire();
        if (!lease) return record(lease.error());
        // Half the writes take the lock at BEGIN, half at their first write.
        auto mode = n % 2 ? db::BeginMode::Immediate : db::BeginMode::Deferred;
        auto tx = db::Transaction::begin(lease->connection(), mode);
        if (!tx) return record(tx.error());
        auto result = db::execute(lease->connection(),
                                  "INSERT INTO t (thread, n) VALUES ($1, $2)",
                                  json::array({thread, n}));
        if (!result) return record(result.error());
        if (auto status = tx->commit(); !status) return record(status.error());
      }
    });
  }
  // After the joins nobody else touches failures, so it can be read without the mutex.
  for (auto& thread : threads) thread.join();
  // The streamed part is evaluated only when the expectation fails, so front() isn't called on an
  // empty list.
  EXPECT_TRUE(failures.empty()) << failures.front();
  auto lease = pool->acquire();
  ASSERT_TRUE(lease.ok());
  // 8 threads with 25 writes each make 200 rows; a lost or doubled write would show here.
  EXPECT_EQ(count_rows(lease->connection(), "t"), kThreads * kWritesEach);
  EXPECT_LE(pool->size(), 8u);
}

TEST(DbPool, ClosedPoolRefusesAndCloseWaitsForLeases) {
  auto pool = db::connect_pool(file_options("books.db"));
  ASSERT_TRUE(pool.ok());
  auto lease = pool->acquire();
  ASSERT_TRUE(lease.ok());
  std::atomic<bool> returned{false};
  // The lease moves into the thread, which then alone decides when it goes back. The lambda is
  // mutable because it moves from its own capture.
  std::thread holder([&, held = std::move(lease).value()]() mutable {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Set before the lease is released, so a close() that truly waited must find it true.
    returned = true;
    { auto gone = std::move(held); }
  });
  pool->close();
  EXPECT_TRUE(returned);
  EXPECT_EQ(pool->size(), 0u);
  holder.join();

  auto refused = pool->acquire();
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "The database has been closed.");
  auto copy = *pool;  // a copy is a handle to the same pool
  EXPECT_TRUE(copy.closed());
}

TEST(DbPool, ReturnedConnectionHasNoOpenTransaction) {
  // With a single connection allowed, the second acquire can't be served by a spare one that never
  // had a transaction.
  auto pool = db::connect_pool(file_options("books.db"), db::PoolOptions{.max_connections = 1});
  ASSERT_TRUE(pool.ok());
  {
    auto lease = pool->acquire();
    ASSERT_TRUE(lease.ok());
    exec_ok(lease->connection(), "CREATE TABLE t (x)");
    // The transaction is deliberately left open when the lease ends.
    exec_ok(lease->connection(), "BEGIN; INSERT INTO t VALUES (1);");
  }
  auto lease = pool->acquire();
  ASSERT_TRUE(lease.ok());
  EXPECT_FALSE(lease->connection().in_transaction());
  // The table remains because it was created before BEGIN; only the unfinished insert is gone.
  EXPECT_EQ(count_rows(lease->connection(), "t"), 0);
}

TEST(DbPool, WaitsForAFreeConnectionThenTimesOut) {
  db::PoolOptions options{.max_connections = 1, .acquire_timeout = std::chrono::milliseconds(50)};
  auto pool = db::connect_pool(file_options("books.db"), options);
  ASSERT_TRUE(pool.ok());
  auto held = pool->acquire();
  ASSERT_TRUE(held.ok());
  // The only connection is still leased to held in this same thread, so this call can end only by
  // timing out after 50 ms.
  auto waited = pool->acquire();
  ASSERT_FALSE(waited.ok());
  EXPECT_EQ(waited.error(), "Timed out waiting for a free database connection.");

  // A connection given back during the wait is handed to the waiter.
  options.acquire_timeout = std::chrono::seconds(30);
  auto patient = db::connect_pool(file_options("other.db"), options);
  ASSERT_TRUE(patient.ok());
  auto first = patient->acquire();
  ASSERT_TRUE(first.ok());
  std::thread giver([lease = std::move(first).value()]() mutable {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    { auto gone = std::move(lease); }
  });
  // Blocks until the giver's inner block destroys the lease.
  auto second = patient->acquire();
  EXPECT_TRUE(second.ok());
  giver.join();
}

TEST(DbPool, ConnectionsPastTheirTimeAreReplaced) {
  struct Case {
    const char* what;
    db::PoolOptions options;
  };
  const Case cases[] = {
      {"lifetime over", {.max_lifetime = std::chrono::milliseconds(0)}},
      {"idle too long", {.idle_timeout = std::chrono::milliseconds(0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Counts the factory's calls, the only sign of whether a connection was reused or replaced.
    int made = 0;
    // The factory captures options by reference. They are declared before the pool and so outlive
    // it.
    auto options = file_options("books.db");
    auto pool = db::Pool::open(
        [&] {
          ++made;
          return db::connect(options);
        },
        c.options);
    ASSERT_TRUE(pool.ok());
    for (int round = 0; round < 3; ++round) {
      // Each round's lease goes back at the end of the loop body, and with a limit of zero it is
      // already too old for the next acquire.
      auto lease = pool->acquire();
      ASSERT_TRUE(lease.ok()) << lease.error();
    }
    EXPECT_EQ(made, 4);  // the first, then a fresh one for every acquire
    EXPECT_LE(pool->size(), 1u);
  }
}

// The pool makes its first connection while opening, so a missing file is reported here and not at
// the first acquire.
TEST(DbPool, OpenFailsWhenTheFirstConnectionFails) {
  auto options = file_options("books.db");
  options.create_if_missing = false;
  auto pool = db::connect_pool(options);
  ASSERT_FALSE(pool.ok());
  EXPECT_EQ(pool.error(), "unable to open database file");
}

// ---- select / execute for the page's SQL plugin

TEST(DbSql, SelectAndExecuteWithJsonParameters) {
  db::Connection connection = open_memory();
  exec_ok(connection,
          "CREATE TABLE accounts (id INTEGER PRIMARY KEY, name TEXT, cents INTEGER);"
          "CREATE TABLE log (what TEXT);"
          "CREATE TRIGGER accounts_log AFTER UPDATE ON accounts BEGIN "
          "  INSERT INTO log VALUES ('changed'); INSERT INTO log VALUES ('again'); END;");

  auto inserted = db::execute(connection, "INSERT INTO accounts (name, cents) VALUES ($1, $2)",
                              json::array({"Bank", 1250}));
  ASSERT_TRUE(inserted.ok()) << inserted.error();
  EXPECT_EQ(inserted->to_json(), json::parse(R"({"rowsAffected":1,"lastInsertId":1})"));
  // The pair carries the same two values as the object: rows affected, then the last insert id.
  EXPECT_EQ(inserted->to_pair(), json::parse("[1,1]"));

  // The numbers are swapped on purpose: $2 is the name and $1 the cents, so the list starts with
  // -300.
  ASSERT_TRUE(db::execute(connection, "INSERT INTO accounts (name, cents) VALUES ($2, $1)",
                          json::array({-300, "Cash"}))
                  .ok());

  // Rows changed by triggers are not counted; a statement that changes
  // nothing does not repeat the previous count.
  auto updated = db::execute(connection, "UPDATE accounts SET cents = cents + $1", json::array({1}));
  ASSERT_TRUE(updated.ok());
  // Two accounts changed. The trigger also added two log rows for each, and counting those would
  // give 6.
  EXPECT_EQ(updated->rows_affected, 2);
  auto none = db::execute(connection, "DELETE FROM accounts WHERE id = $1", json::array({99}));
  ASSERT_TRUE(none.ok());
  // SQLite's own change counter still holds the 2 from the update unless a statement resets it, so
  // a delete that matches nothing checks that 0 is reported.
  EXPECT_EQ(none->rows_affected, 0);
  auto several = db::execute(connection,
                             "UPDATE accounts SET name = $1 WHERE id = 1; "
                             "CREATE TABLE other (x); DELETE FROM accounts WHERE id = 2;",
                             json::array({"Bank account"}));
  ASSERT_TRUE(several.ok()) << several.error();
  // The count adds up over the statements: one row updated, none for CREATE TABLE, one deleted. $1
  // belongs to the first statement only.
  EXPECT_EQ(several->rows_affected, 2);

  // Bank had 1250 and the update added 1, giving 1251; Cash was deleted just before.
  EXPECT_EQ(select_rows(connection, "SELECT id, name, cents FROM accounts WHERE cents > $1",
                        json::array({0})),
            json::parse(R"([{"id":1,"name":"Bank account","cents":1251}])"));
  // Two log rows for each updated account: two accounts in the first update and one in the second
  // make 6. Deletes don't fire the trigger.
  EXPECT_EQ(select_rows(connection, "SELECT COUNT(*) AS n FROM log"),
            json::parse(R"([{"n":6}])"));

  auto failed = db::select(connection, "SELECT * FROM missing", json::array());
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "no such table: missing");
  // An object is refused even when empty, since its members have no numbers to bind by.
  auto bad_values = db::execute(connection, "SELECT $1", json::object());
  ASSERT_FALSE(bad_values.ok());
  EXPECT_EQ(bad_values.error(), "The SQL parameters must be a list.");
}

}  // namespace
