/*
 * Drives the SQL plugin the way the page does: each call goes as JSON text through the bridge and
 * the command table to a stub target registered on the app. The tests check both the answer and
 * what the stub recorded, since a refused call must leave no trace there. Answers come back on
 * another thread, so the fixture waits for each one and the stub guards its record with a mutex.
 */
#include "app_state/sql_plugin.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "app/dispatch.hpp"
#include "app_state/app_state.hpp"
#include "shell/bridge.hpp"
#include "testing/test_app.hpp"

namespace {

using json = nlohmann::ordered_json;
using testing_support::AnswerCatcher;
using testing_support::TestApp;

// Stands in for the open company's connection pool, which the company file
// store registers when it opens a company; it records what it was asked.
class StubTarget : public app_state::SqlTarget {
 public:
  // Gives the same two rows whatever the query, and ignores the deadline, so these tests say
  // nothing about statements that run too long.
  lib::Result<json> select(const std::string& query, const json& values, Clock::time_point) override {
    record("select", query, values);
    return json::array({{{"id", 1}, {"name", "Cash"}}, {{"id", 2}, {"name", "Bank"}}});
  }
  lib::Result<json> execute(const std::string& query, const json& values, Clock::time_point) override {
    record("execute", query, values);
    // A query that starts with FAIL is how a test asks for a failure. It is recorded first, so a
    // failed call still counts in calls().
    if (query.starts_with("FAIL")) return lib::fail("The stub refused it.");
    return json{{"rowsAffected", 3}, {"lastInsertId", 42}};
  }

  // Hands out a copy made under the lock, because record() may run on a different thread from the
  // test's.
  std::vector<json> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  void record(const char* kind, const std::string& query, const json& values) {
    std::lock_guard lock(mutex_);
    calls_.push_back({{"kind", kind}, {"query", query}, {"values", values}});
  }
  std::mutex mutex_;
  std::vector<json> calls_;
};

const std::string company_url = "sqlite:/home/ada/Books.wsl";

class SqlPluginTest : public ::testing::Test {
 protected:
  // Sends one call and waits for its reply, also checking that exactly one came. When none comes,
  // the test is marked failed and a failure answer is returned, so the caller's own checks can
  // still run.
  app_state::Answer call(const std::string& name, const json& args) {
    AnswerCatcher catcher;
    bridge.call(name, args.dump(), false, catcher.reply());
    auto answer = catcher.wait();
    EXPECT_TRUE(answer) << name;
    EXPECT_EQ(catcher.count(), 1);
    return answer ? *answer : app_state::Answer::failure("no answer");
  }

  TestApp app;
  // Built from app, so it must be declared after it: members are built in this order and destroyed
  // in reverse.
  shell::Bridge bridge{*app, app::commands()};
  std::shared_ptr<StubTarget> target = std::make_shared<StubTarget>();
};

TEST_F(SqlPluginTest, NoCompanyOpenIsRefused) {
  for (const char* command : {"plugin:sql|select", "plugin:sql|execute"}) {
    auto answer = call(command, {{"db", company_url}, {"query", "SELECT 1"}, {"values", json::array()}});
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, json("No company file is open."));
  }
}

TEST_F(SqlPluginTest, ThePageNeverLoadsOrClosesADatabaseWithStubTarget) {
  app->sql.register_target(company_url, target);
  for (const char* command : {"plugin:sql|load", "plugin:sql|close"}) {
    // No query is needed here: load and close are refused by name before the arguments are looked
    // at, even for the registered url.
    auto answer = call(command, {{"db", company_url}});
    EXPECT_FALSE(answer.ok) << command;
    EXPECT_EQ(answer.value, json("The application opens and closes the company file, not the page."));
  }
  EXPECT_EQ(app->sql.registered_url(), company_url);
  EXPECT_TRUE(target->calls().empty());
}

TEST_F(SqlPluginTest, OnlyTheRegisteredUrlIsServedWithStubTarget) {
  app->sql.register_target(company_url, target);
  // The url must match exactly. A trailing space is enough to refuse it, and a null or a number
  // gets the same sentence as a wrong path.
  for (const json& db : {json("sqlite:/etc/other.db"), json("sqlite:wendrosil.db"), json(company_url + " "),
                         json(nullptr), json(5)}) {
    auto answer = call("plugin:sql|select", {{"db", db}, {"query", "SELECT 1"}});
    EXPECT_FALSE(answer.ok) << db;
    EXPECT_EQ(answer.value, json("That database isn't the open company file.")) << db;
  }
  // A db that is left out altogether is refused in the same way.
  EXPECT_EQ(call("plugin:sql|select", {{"query", "SELECT 1"}}).value,
            json("That database isn't the open company file."));
  EXPECT_TRUE(target->calls().empty());
}

TEST_F(SqlPluginTest, SelectAndExecuteReachTheRegisteredTargetWithStubTarget) {
  app->sql.register_target(company_url, target);
  auto rows = call("plugin:sql|select", {{"db", company_url}, {"query", "SELECT * FROM accounts WHERE id > $1"},
                                         {"values", {0}}});
  ASSERT_TRUE(rows.ok) << rows.value;
  EXPECT_EQ(rows.value, json::parse(R"([{"id":1,"name":"Cash"},{"id":2,"name":"Bank"}])"));

  auto done = call("plugin:sql|execute",
                   {{"db", company_url}, {"query", "UPDATE accounts SET name = $1"}, {"values", {"Petty"}}});
  ASSERT_TRUE(done.ok) << done.value;
  // The target's object {rowsAffected: 3, lastInsertId: 42} reaches the page as the bare pair [3,
  // 42], so the order matters.
  EXPECT_EQ(done.value, json::array({3, 42})) << "the pair [rowsAffected, lastInsertId]";

  auto no_values = call("plugin:sql|execute", {{"db", company_url}, {"query", "DELETE FROM x"}, {"values", nullptr}});
  EXPECT_TRUE(no_values.ok);

  // The target's own failure text reaches the page unchanged.
  auto failed = call("plugin:sql|execute", {{"db", company_url}, {"query", "FAIL now"}});
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.value, json("The stub refused it."));

  auto calls = target->calls();
  // Select, update, delete and the failed call, in that order. The last two sent null values and
  // no values, and both must reach the target as an empty list.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0], json({{"kind", "select"}, {"query", "SELECT * FROM accounts WHERE id > $1"}, {"values", {0}}}));
  EXPECT_EQ(calls[1], json({{"kind", "execute"}, {"query", "UPDATE accounts SET name = $1"}, {"values", {"Petty"}}}));
  EXPECT_EQ(calls[2]["values"], json::array());
  EXPECT_EQ(calls[3]["values"], json::array());
}

TEST_F(SqlPluginTest, MalformedCallsAreRefusedWithStubTarget) {
  app->sql.register_target(company_url, target);
  EXPECT_EQ(call("plugin:sql|select", {{"db", company_url}}).value, json("The SQL call needs a query."));
  EXPECT_EQ(call("plugin:sql|select", {{"db", company_url}, {"query", 7}}).value, json("The SQL call needs a query."));
  // {{"a", 1}} becomes the object {"a": 1}, not a list. The query is valid, so the check gets as
  // far as the values.
  EXPECT_EQ(call("plugin:sql|execute", {{"db", company_url}, {"query", "x"}, {"values", {{"a", 1}}}}).value,
            json("The SQL call's values must be a list."));
  EXPECT_TRUE(target->calls().empty());
}

TEST_F(SqlPluginTest, UnregisteringOnlyDropsTheSameUrlWithStubTarget) {
  app->sql.register_target(company_url, target);
  app->sql.unregister("sqlite:/other.wsl");
  EXPECT_EQ(app->sql.registered_url(), company_url);
  app->sql.unregister(company_url);
  EXPECT_EQ(app->sql.registered_url(), std::nullopt);
  EXPECT_EQ(call("plugin:sql|select", {{"db", company_url}, {"query", "SELECT 1"}}).value,
            json("No company file is open."));

  // A newly opened company replaces the earlier one.
  auto second = std::make_shared<StubTarget>();
  app->sql.register_target(company_url, target);
  app->sql.register_target("sqlite:/home/ada/Other.wsl", second);
  // Registering the second company overwrote the first url, so the old one is refused although it
  // was never unregistered.
  EXPECT_FALSE(call("plugin:sql|select", {{"db", company_url}, {"query", "SELECT 1"}}).ok);
  EXPECT_TRUE(call("plugin:sql|select", {{"db", "sqlite:/home/ada/Other.wsl"}, {"query", "SELECT 1"}}).ok);
  EXPECT_TRUE(target->calls().empty());
  EXPECT_EQ(second->calls().size(), 1u);
}

TEST_F(SqlPluginTest, QueriesAreAnsweredOffTheCallersThreadWithStubTarget) {
  app->sql.register_target(company_url, target);
  AnswerCatcher catcher;
  bridge.call("plugin:sql|select", json({{"db", company_url}, {"query", "SELECT 1"}}).dump(), false, catcher.reply());
  ASSERT_TRUE(catcher.wait());
  // The reply must come from another thread, so that a slow statement doesn't block the one that
  // called the bridge.
  EXPECT_NE(catcher.thread(), std::this_thread::get_id());
}

}  // namespace
