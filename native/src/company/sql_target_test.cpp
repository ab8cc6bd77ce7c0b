#include "company/sql_target.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "app/dispatch.hpp"
#include "db/fence.hpp"
#include "lib/json_text.hpp"
#include "shell/bridge.hpp"
#include "testing/open_company_test.hpp"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using testing_support::AnswerCatcher;

constexpr const char* kOtherFileText =
    "That statement reaches another database file: only the open company file can be used here.";

// The page's SQL on a real open company, through the bridge as the page sends it.
class PageSql : public testing_support::OpenCompanyTest {
 protected:
  void SetUp() override {
    open_company_at(app.root() / "Books" / "Acme.wendrosil");
    url = ok("current_company")["url"];
    exec("INSERT INTO payees (name) VALUES ('Ann'), ('Bea')");
  }

  app_state::Answer sql(const std::string& command, const std::string& query, json values = json::array()) {
    AnswerCatcher catcher;
    bridge.call("plugin:sql|" + command, json{{"db", url}, {"query", query}, {"values", values}}.dump(), false,
                catcher.reply());
    auto answer = catcher.wait().value_or(app_state::Answer::failure("no answer"));
    answer.value = lib::json_tree(answer.value);
    return answer;
  }
  std::string refusal(const std::string& command, const std::string& query) {
    auto answer = sql(command, query);
    EXPECT_FALSE(answer.ok) << command << ": " << query;
    return answer.value.is_string() ? answer.value.get<std::string>() : answer.value.dump();
  }

  shell::Bridge bridge{*app, app::commands()};
  std::string url;
};

TEST_F(PageSql, OtherDatabaseFilesAreOutOfReach) {
  const fs::path elsewhere = app.root() / "elsewhere.db";
  const std::string attach = "ATTACH DATABASE '" + elsewhere.string() + "' AS x";
  for (const std::string& query : {attach, "VACUUM INTO '" + elsewhere.string() + "'", std::string("VACUUM"),
                                   std::string("DETACH DATABASE main")})
    EXPECT_EQ(refusal("execute", query), kOtherFileText) << query;
  EXPECT_EQ(refusal("select", attach), kOtherFileText);
  // Through select a vacuum is a statement that writes, refused before it runs.
  EXPECT_EQ(refusal("select", "VACUUM INTO '" + elsewhere.string() + "'"), db::kSelectOnlyReadsText);
  EXPECT_FALSE(fs::exists(elsewhere));
}

TEST_F(PageSql, OnlyPragmasThatReportRun) {
  struct Case {
    const char* query;
    const char* refusal;  // empty: it runs
  } cases[] = {
      {"PRAGMA writable_schema = 1", "The setting writable_schema can't be changed from here."},
      {"PRAGMA journal_mode = WAL", "The setting journal_mode can't be changed from here."},
      {"PRAGMA main.synchronous = OFF", "The setting synchronous can't be changed from here."},
      {"PRAGMA foreign_keys = OFF", "The setting foreign_keys can't be changed from here."},
      {"PRAGMA key = 'x'", "The pragma key isn't available here."},
      {"PRAGMA rekey = 'x'", "The pragma rekey isn't available here."},
      {"PRAGMA cipher_migrate", "The pragma cipher_migrate isn't available here."},
      {"PRAGMA wal_checkpoint", "The pragma wal_checkpoint isn't available here."},
      {"SELECT load_extension('/tmp/x.so')", "The function load_extension isn't available here."},
      {"PRAGMA user_version", ""},
      {"PRAGMA foreign_keys", ""},
      {"PRAGMA table_info(payees)", ""},
      {"SELECT name FROM pragma_table_info('payees')", ""},
      {"PRAGMA integrity_check", ""},
  };
  for (const auto& c : cases) {
    auto answer = sql("select", c.query);
    if (*c.refusal) EXPECT_EQ(answer.value, json(c.refusal)) << c.query;
    else EXPECT_TRUE(answer.ok) << c.query << ": " << answer.value;
  }
  EXPECT_EQ(count("PRAGMA foreign_keys"), 1);
  EXPECT_EQ(count("PRAGMA writable_schema"), 0);
}

TEST_F(PageSql, SelectRunsOneStatementThatOnlyReads) {
  EXPECT_EQ(refusal("select", "SELECT 1; DROP TABLE payees"), db::kOneStatementText);
  EXPECT_EQ(refusal("select", "SELECT 1; SELECT 2"), db::kOneStatementText);
  EXPECT_EQ(refusal("select", "DELETE FROM payees"), db::kSelectOnlyReadsText);
  EXPECT_EQ(refusal("select", "INSERT INTO payees (name) VALUES ('Cy') RETURNING id"), db::kSelectOnlyReadsText);
  EXPECT_EQ(count("SELECT COUNT(*) FROM payees"), 2);

  auto rows = sql("select", "SELECT name FROM payees WHERE name = $1; -- the first", json::array({"Bea"}));
  ASSERT_TRUE(rows.ok) << rows.value;
  EXPECT_EQ(rows.value, json::array({{{"name", "Bea"}}}));
  EXPECT_TRUE(sql("select", "WITH n AS (SELECT 1 AS x) SELECT x FROM n;;").ok);
}

TEST_F(PageSql, ExecuteStillWritesAndTheBackEndKeepsItsOwnReach) {
  auto done = sql("execute", "INSERT INTO payees (name) VALUES ('Cy'); UPDATE payees SET name = 'Dee' WHERE name = 'Cy'");
  ASSERT_TRUE(done.ok) << done.value;
  EXPECT_EQ(count("SELECT COUNT(*) FROM payees WHERE name = 'Dee'"), 1);
  // A refused statement leaves no fence on the pooled connections: the back
  // end's own backup (VACUUM INTO on one of them) still works.
  for (int i = 0; i < 3; ++i) refusal("execute", "VACUUM INTO '/tmp/nowhere.db'");
  const json backup = ok("backup_now");
  EXPECT_TRUE(fs::exists(backup.get<std::string>()));
}

}  // namespace

namespace {

// A journal of 12.34 between two accounts of the starter chart.
json journal_of_12_34() {
  return {{"id", nullptr},
          {"txn", {{"kind", "journal"}, {"date", "2025-05-01"},
                   {"splits", json::array({{{"accountId", 17}, {"amount", 1234}}, {{"accountId", 11}, {"amount", -1234}}})}}}};
}

TEST_F(PageSql, SchemaChangesAndTemporaryObjectsAreRefused) {
  const std::string doubling =
      "CREATE TEMP TRIGGER doubled AFTER INSERT ON main.splits BEGIN "
      "UPDATE splits SET amount = amount * 2 WHERE id = new.id; END";
  for (const std::string& query :
       {doubling, std::string("CREATE TEMP TABLE accounts (id INTEGER, name TEXT)"),
        std::string("CREATE TEMP VIEW payees AS SELECT 1 AS id"), std::string("CREATE TEMP TABLE scratch AS SELECT 1"),
        std::string("CREATE INDEX payees_by_name ON payees (name)"), std::string("CREATE TABLE extra (x)"),
        std::string("CREATE VIEW names AS SELECT name FROM payees"),
        std::string("CREATE TRIGGER gone AFTER INSERT ON payees BEGIN DELETE FROM payees; END"),
        std::string("DROP TABLE payees"), std::string("ALTER TABLE payees ADD COLUMN nickname TEXT"),
        std::string("CREATE VIRTUAL TABLE words USING fts5(body)"), std::string("ANALYZE")})
    EXPECT_EQ(refusal("execute", query), db::kSchemaChangeText) << query;

  // The refused trigger left nothing behind on any pooled connection: three
  // saves of 12.34 store 12.34 each, and the real accounts are what a read sees.
  for (int save = 0; save < 3; ++save) ok("save_transaction", journal_of_12_34());
  EXPECT_EQ(count("SELECT COUNT(*) FROM splits WHERE amount NOT IN (1234, -1234)"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM splits"), 6);
  auto accounts = sql("select", "SELECT COUNT(*) AS n FROM accounts");
  ASSERT_TRUE(accounts.ok) << accounts.value;
  EXPECT_EQ(accounts.value[0]["n"], count("SELECT COUNT(*) FROM main.accounts"));
  EXPECT_GT(count("SELECT COUNT(*) FROM main.accounts"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM sqlite_schema WHERE name IN ('extra', 'names', 'gone', 'words')"), 0);
}

// Every connection the pool lends out after the page's SQL starts clean: no
// temporary object, no transaction the page left open.
TEST_F(PageSql, ConnectionsGoBackToThePoolAsTheyWereTaken) {
  sql("execute", "BEGIN; INSERT INTO payees (name) VALUES ('Half')");
  auto pool = app_state::company_pool(*app);
  ASSERT_TRUE(pool);
  std::vector<db::Lease> leases;
  for (int i = 0; i < 10; ++i) {
    auto lease = pool->acquire();
    ASSERT_TRUE(lease) << lease.error();
    EXPECT_TRUE(db::holds_no_temporary_objects(lease->connection()));
    EXPECT_FALSE(lease->connection().in_transaction());
    leases.push_back(std::move(*lease));
  }
  leases.clear();
  EXPECT_EQ(count("SELECT COUNT(*) FROM payees WHERE name = 'Half'"), 0);
}

TEST_F(PageSql, LongStatementsAreStoppedAtTheirDeadline) {
  app->sql.set_deadline(std::chrono::milliseconds(300));
  // Ten million steps take seconds: long past the deadline, yet short enough
  // that a statement nothing stops ends, and fails the test, on its own.
  const std::string long_count = "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 10000000) ";
  EXPECT_EQ(refusal("select", long_count + "SELECT COUNT(*) FROM n"), db::kTooLongText);
  // Its first payee is written at once, its second near the end.
  EXPECT_EQ(refusal("execute", long_count + "INSERT INTO payees (name) SELECT 'p' || x FROM n WHERE x % 5000000 = 1"),
            db::kTooLongText);
  EXPECT_EQ(count("SELECT COUNT(*) FROM payees"), 2);  // the stopped insert left nothing
  // The connection that ran them serves the next call as usual.
  EXPECT_TRUE(sql("select", "SELECT COUNT(*) FROM payees").ok);
}

// Long page reads at once: a save sent after them is answered while
// they still run, because page SQL and commands have threads and connections
// of their own.
TEST_F(PageSql, CommandsAreAnsweredWhileLongPageReadsRun) {
  app->sql.set_deadline(std::chrono::seconds(5));
  const std::string slow = "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 1000000000) "
                           "SELECT COUNT(*) FROM n";
  // More of them than the command threads (one a core), which they would
  // fill were they to run there.
  std::vector<AnswerCatcher> reads(std::max(4u, std::thread::hardware_concurrency()) + 4);
  for (auto& read : reads)
    bridge.call("plugin:sql|select", json{{"db", url}, {"query", slow}}.dump(), false, read.reply());
  AnswerCatcher saved;
  bridge.call("save_transaction", journal_of_12_34().dump(), false, saved.reply());
  auto answer = saved.wait(std::chrono::seconds(30));
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->ok) << answer->value;
  int reads_done = 0;
  for (auto& read : reads) reads_done += read.count();
  EXPECT_EQ(reads_done, 0) << "the save waited for the page's reads";
  app->sql.set_deadline(std::chrono::milliseconds(1));  // later reads stop at once
  for (auto& read : reads) EXPECT_TRUE(read.wait(std::chrono::seconds(60)));
}

// A long page read of the books holds the company file, and in its rollback
// journal a save can't commit until every read of the file has ended. A read
// that has held the file for a quarter of a second makes way for a save
// waiting for it: the save is answered then, not when the read reaches its
// deadline, and the page is told why its read stopped.
TEST_F(PageSql, ALongPageReadOfTheBooksMakesWayForASaveWaitingForIt) {
  app->sql.set_deadline(std::chrono::seconds(20));
  const std::string report = "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 1000000000) "
                             "SELECT COUNT(*) AS n FROM n, (SELECT COUNT(*) FROM accounts)";
  AnswerCatcher read;
  bridge.call("plugin:sql|select", json{{"db", url}, {"query", report}}.dump(), false, read.reply());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the read holds the file by now

  const auto sent = std::chrono::steady_clock::now();
  AnswerCatcher saved;
  bridge.call("save_transaction", journal_of_12_34().dump(), false, saved.reply());
  auto answer = saved.wait(std::chrono::seconds(60));
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->ok) << answer->value;
  // Far less than the read's deadline, which is all this asserts of time.
  EXPECT_LT(waited, std::chrono::seconds(10)) << "the save waited " << waited.count() << " ms for the read";

  auto stopped = read.wait(std::chrono::seconds(60));
  ASSERT_TRUE(stopped);
  EXPECT_FALSE(stopped->ok);
  EXPECT_EQ(stopped->value, json(db::kMadeWayText));
  // Reads that don't hold the file past a waiting save run to their end.
  EXPECT_EQ(count("SELECT COUNT(*) FROM splits"), 2);
  auto after = sql("select", "SELECT COUNT(*) AS n FROM splits");
  ASSERT_TRUE(after.ok) << after.value;
  EXPECT_EQ(after.value[0]["n"], 2);
}

// Rows are written as text straight from the columns; the text reads back as
// the rows row_json() gives.
TEST_F(PageSql, RowsOfEveryTypeReadBackAsWritten) {
  exec("CREATE TABLE kinds (i INTEGER, r REAL, t TEXT, b BLOB, n)");
  exec("INSERT INTO kinds VALUES (-9223372036854775808, 2.5, 'a \"quote\" \\ and é and ' || char(10), x'00ff10', NULL),"
       " (42, 1e300, '', x'', NULL)");
  auto rows = sql("select", "SELECT i, r, t, b, n FROM kinds UNION ALL SELECT 1, 0.1, 'x', NULL, 3");
  ASSERT_TRUE(rows.ok) << rows.value;
  json expected = json::array();
  expected.push_back({{"i", INT64_MIN}, {"r", 2.5}, {"t", "a \"quote\" \\ and é and \n"}, {"b", {0, 255, 16}}, {"n", nullptr}});
  expected.push_back({{"i", 42}, {"r", 1e300}, {"t", ""}, {"b", json::array()}, {"n", nullptr}});
  expected.push_back({{"i", 1}, {"r", 0.1}, {"t", "x"}, {"b", nullptr}, {"n", 3}});
  EXPECT_EQ(rows.value, expected);
  // A name given twice keeps one key, in its first place, with the last value.
  auto repeated = sql("select", "SELECT i, b, 7 AS i FROM kinds WHERE i = 42");
  EXPECT_EQ(repeated.value, json::array({{{"i", 7}, {"b", json::array()}}}));
}

}  // namespace
