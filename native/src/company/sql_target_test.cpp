#include "company/sql_target.hpp"

#include <gtest/gtest.h>

#include <filesystem>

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

  lib::Answer sql(const std::string& command, const std::string& query, json values = json::array()) {
    AnswerCatcher catcher;
    bridge.call("plugin:sql|" + command, json{{"db", url}, {"query", query}, {"values", values}}.dump(), false,
                catcher.reply());
    auto answer = catcher.wait().value_or(lib::Answer::failure("no answer"));
    answer.value = lib::json_tree(answer.value);
    return answer;
  }
  std::string refusal(const std::string& command, const std::string& query) {
    auto answer = sql(command, query);
    EXPECT_FALSE(answer.ok) << command << ": " << query;
    return answer.value.is_string() ? answer.value.get<std::string>() : answer.value.dump();
  }

  shell::Bridge bridge{*app};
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
