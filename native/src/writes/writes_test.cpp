// Batched writes: the statement check, reading Write records, parameter
// binding with the saved-id marker, and save_together's all-or-nothing batch.
#include "writes/writes.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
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

// Wraps one statement in a one-element list and turns the status into text, empty for a pass, so
// both outcomes can be compared as strings.
std::string check(const std::string& sql) {
  auto status = check_writes({SqlWrite{sql}});
  return status ? "" : status.error();
}

// Pins the textual nature of the check. Leading white space and the keyword's case don't matter,
// but the keyword must come first and stand alone: a comment or a bracket before it is refused,
// and so is INSERTINTO. A semicolon inside a quoted value is refused too, since the check doesn't
// parse literals.
TEST(WritesCheck, PassesOnlySingleWriteStatements) {
  const char* refusal = "Only single inserts, updates and deletes are saved together: ";
  struct Case {
    std::string sql;
    bool passes;
  };
  const Case cases[] = {
      {"insert into payees (name) values ('a');", true},
      {"  DELETE FROM payees WHERE id = 1;; \n", true},
      {"WITH x AS (SELECT 1) INSERT INTO settings SELECT 'k', 'v' FROM x", true},
      {"REPLACE INTO settings VALUES ('k', 'v')", true},
      {"\u00a0\u3000Update settings SET value = 'v'", true},  // Unicode white space
      {"INSERT INTO payees (name) VALUES ('a'); DELETE FROM payees", false},
      {"DELETE FROM payees; ;", false},  // a blank stops the trimming
      {"SELECT * FROM payees", false},
      {"-- note\nINSERT INTO payees (name) VALUES ('a')", false},
      {"(INSERT INTO payees (name) VALUES ('a'))", false},
      {"UPDATE settings SET value = 'a;b'", false},
      {"", false},
      {" \t\n", false},
      {"INSERTINTO payees VALUES (1)", false},
  };
  for (const auto& c : cases) {
    const std::string answer = check(c.sql);
    if (c.passes) {
      EXPECT_EQ(answer, "") << c.sql;
    } else {
      // Compares the start alone, because the refusal goes on with the SQL it quotes, which
      // differs by case.
      EXPECT_TRUE(answer.starts_with(refusal)) << c.sql << " → " << answer;
    }
  }
  // The refusal quotes the SQL trimmed of white space, trailing semicolons kept.
  EXPECT_EQ(check("  SELECT 1;  "), std::string(refusal) + "SELECT 1;");
  // The first failure wins; later writes aren't looked at.
  auto status = check_writes({SqlWrite{"INSERT INTO t VALUES (1)"}, SqlWrite{"DROP TABLE t"},
                              SqlWrite{"VACUUM"}});
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), std::string(refusal) + "DROP TABLE t");
}

// The second column holds the expected SQL when ok is true and the expected failure text when it
// is false. Null params count as absent. Unknown keys of an object are ignored, but a list with a
// third element is refused, since its places are all it has to go by.
TEST(WritesRead, AcceptsObjectsAndPairs) {
  struct Case {
    json value;
    std::string sql_or_failure;
    json params;
    bool ok;
  };
  const Case cases[] = {
      {{{"sql", "INSERT 1"}, {"params", {1, "a"}}, {"other", true}}, "INSERT 1", {1, "a"}, true},
      {{{"sql", "INSERT 2"}}, "INSERT 2", json::array(), true},
      {{{"sql", "INSERT 3"}, {"params", nullptr}}, "INSERT 3", json::array(), true},
      {json::array({"INSERT 4", {5}}), "INSERT 4", {5}, true},
      {json::array({"INSERT 5"}), "INSERT 5", json::array(), true},
      {{{"params", {1}}}, "missing field `sql`", {}, false},
      {{{"sql", 5}}, "invalid type: integer `5`, expected a string", {}, false},
      {{{"sql", "X"}, {"params", "a"}}, "invalid type: string \"a\", expected a sequence", {}, false},
      {json::array(), "invalid length 0, expected struct Write with 2 elements", {}, false},
      {json::array({"a", {}, 3}), "invalid length 3, expected struct Write with 2 elements", {}, false},
      {json("INSERT"), "invalid type: string \"INSERT\", expected struct Write", {}, false},
  };
  for (const auto& c : cases) {
    auto write = read_write(c.value);
    // Must stop the test on a mismatch: the lines below read either the value or the error, and
    // each exists in one outcome only.
    ASSERT_EQ(bool(write), c.ok) << c.value;
    if (c.ok) {
      EXPECT_EQ(write->sql, c.sql_or_failure);
      EXPECT_EQ(write->params, c.params);
    } else {
      EXPECT_EQ(write.error(), c.sql_or_failure);
    }
  }
}

// Gives each test its own company, open in its own app, with an extra table the batches can write
// to without meeting the rules of the real ones.
class WritesBatch : public ::testing::Test {
 protected:
  void SetUp() override {
    // The column v has no declared type, so SQLite stores a value with the type it was bound with.
    // The typeof checks further down depend on this; a declared type could convert the value
    // first.
    company.exec("CREATE TABLE probe (id INTEGER PRIMARY KEY, v)");
    app->current_company.set(company.open_company());
  }

  // Sends the batch through the real command. A call without an answer is recorded as a test
  // failure and replaced by a failed answer, so callers can read the result without checking for
  // one.
  app_state::Answer save(json writes) {
    auto answer = testing_support::call_command(*app, "save_together", {{"writes", writes}});
    EXPECT_TRUE(answer);
    return answer.value_or(app_state::Answer::failure("no answer"));
  }

  // The text is pasted in after FROM, so a caller may add a condition, as in count("sync_sets
  // WHERE open = 0").
  std::int64_t count(const std::string& table) {
    return company.number("SELECT COUNT(*) FROM " + table);
  }

  // Runs writes inside one write with a saved id, keeping what they did.
  std::string run(const std::vector<SqlWrite>& list, std::optional<std::int64_t> saved_id) {
    auto write = writes::begin_write(company.pool());
    if (!write) return write.error();
    auto results = run_writes(*write, list, saved_id);
    // Leaving here destroys the write uncommitted, which undoes the statements that already ran.
    if (!results) return results.error();
    // The write is moved into the commit and must not be used after this line.
    auto committed = writes::commit_write(std::move(*write), app->sync_wake);
    return committed ? "" : committed.error();
  }

  // Members are destroyed in reverse order, so the app, which has this company open, goes first.
  // Keep this declaration above the app's.
  testing_support::TestCompany company;
  testing_support::TestApp app;
};

// Mixes the object form, the list form and a write without params in one batch, and expects the
// answers in the order of the writes.
TEST_F(WritesBatch, AnswersOneResultPerWriteAndWakesTheLoop) {
  auto answer = save(json::array({
      {{"sql", "INSERT INTO probe (v) VALUES ($1)"}, {"params", {"a"}}},
      json::array({"INSERT INTO probe (v) VALUES (?1), (?1)", {"b"}}),
      {{"sql", "UPDATE probe SET v = 'z' WHERE id = 999"}},
  }));
  ASSERT_TRUE(answer.ok) << answer.value;
  // The first insert makes row 1. The second uses ?1 twice, so one parameter fills rows 2 and 3:
  // two rows affected, last id 3. The update matches nothing and reports 0 rows, but still 3 as
  // the last id, because SQLite keeps that value per connection until another insert.
  EXPECT_EQ(answer.value, json::parse(R"([{"rowsAffected": 1, "lastInsertId": 1},
                                          {"rowsAffected": 2, "lastInsertId": 3},
                                          {"rowsAffected": 0, "lastInsertId": 3}])"));
  EXPECT_TRUE(app->sync_wake.pending());
  EXPECT_EQ(count("probe"), 3);
}

// Fails on the middle write, so there is one statement to undo before it and one after it that
// must not run.
TEST_F(WritesBatch, FailingWriteUndoesTheWholeBatch) {
  company.exec("UPDATE sync_state SET capture = 1");
  ASSERT_TRUE(syncing::install_capture_triggers(company.pool()));
  auto answer = save(json::array({
      {{"sql", "INSERT INTO payees (id, name) VALUES (1, 'Ann')"}},
      {{"sql", "INSERT INTO payees (id, name) VALUES (2, 'ann')"}},  // names are unique, any case
      {{"sql", "INSERT INTO payees (id, name) VALUES (3, 'Cy')"}},
  }));
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value, "UNIQUE constraint failed: payees.name");
  // The undo has to cover the captured changes as well as the payees. The second half of the test
  // finds two outbox rows for two inserts, so zero here means they were rolled back, not that
  // capture was off.
  EXPECT_EQ(count("payees"), 0);
  EXPECT_EQ(count("sync_sets"), 0);
  EXPECT_EQ(count("sync_outbox"), 0);
  EXPECT_FALSE(app->sync_wake.pending());

  // The same batch without the clash is saved, captured under one set.
  answer = save(json::array({
      {{"sql", "INSERT INTO payees (id, name) VALUES (1, 'Ann')"}},
      {{"sql", "INSERT INTO payees (id, name) VALUES (3, 'Cy')"}},
  }));
  ASSERT_TRUE(answer.ok) << answer.value;
  EXPECT_EQ(count("sync_outbox"), 2);
  // Both rows share one set_id, which shows that the batch forms a single change set rather than
  // one for each statement.
  EXPECT_EQ(company.number("SELECT COUNT(DISTINCT set_id) FROM sync_outbox"), 1);
  EXPECT_EQ(count("sync_sets WHERE open = 0"), 1);
}

// Walks through the refusals in the order they are met: the open company first, then the shape of
// the argument and the statement check. The counts at the end show that none of them left a row or
// a change set behind.
TEST_F(WritesBatch, RefusalsComeBeforeAnythingBegins) {
  // An empty list still meets the gate first.
  app->current_company.set(company.open_company(/*read_only=*/true));
  auto answer = save(json::array());
  EXPECT_EQ(answer.value, "These books are open read-only, so nothing can be changed here.");
  app->current_company.set(std::nullopt);
  EXPECT_EQ(save(json::array()).value, "No company file is open.");

  app->current_company.set(company.open_company());
  answer = save(json::array());
  ASSERT_TRUE(answer.ok);
  // With a writable company an empty list succeeds with an empty list, and the sync loop isn't
  // woken because nothing changed.
  EXPECT_EQ(answer.value, json::array());
  EXPECT_FALSE(app->sync_wake.pending());

  // The first write is valid but must not run: the whole list is checked before the first
  // statement. The quoted SQL loses its trailing blank and keeps its semicolon.
  answer = save(json::array({{{"sql", "INSERT INTO probe (v) VALUES (1)"}},
                             {{"sql", "SELECT 1; "}}}));
  EXPECT_EQ(answer.value, "Only single inserts, updates and deletes are saved together: SELECT 1;");
  // The reader's refusals take the dispatcher's form for a malformed argument.
  const std::string invalid = "invalid args `writes` for command `save_together`: ";
  EXPECT_EQ(save(json::array({{{"params", {1}}}})).value, invalid + "missing field `sql`");
  // A list holding one empty list: the outer one is the batch, the inner one a write in list form
  // with neither SQL nor params.
  EXPECT_EQ(save(json::array({json::array()})).value,
            invalid + "invalid length 0, expected struct Write with 2 elements");
  EXPECT_EQ(save(json{{"sql", "INSERT"}}).value, invalid + "invalid type: map, expected a sequence");
  EXPECT_EQ(save(nullptr).value, invalid + "invalid type: null, expected a sequence");
  // An absent key gets a different message from a null value, which is present but of the wrong
  // type.
  auto missing = testing_support::call_command(*app, "save_together", json::object());
  EXPECT_EQ(missing->value, "command save_together missing required key writes");
  EXPECT_EQ(count("probe"), 0);
  EXPECT_EQ(count("sync_sets"), 0);
  EXPECT_FALSE(app->sync_wake.pending());
}

// This command saves no transaction, so the marker has no id to name. That shows up when the
// second write binds its parameters, after the first insert has run, so the insert must be rolled
// back.
TEST_F(WritesBatch, MarkerWithoutASavedIdRollsBack) {
  auto answer = save(json::array({
      {{"sql", "INSERT INTO probe (v) VALUES (1)"}},
      {{"sql", "INSERT INTO probe (v) VALUES ($1)"}, {"params", {{{"savedId", true}}}}},
  }));
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value, "A write names the saved transaction, but none was saved.");
  EXPECT_EQ(count("probe"), 0);
}

// Only savedId with the value true is a marker, whatever other keys stand beside it, and it binds
// 77 here. With false or 1 the object is stored as its JSON text, like any other object or list.
// The largest unsigned 64-bit number doesn't fit SQLite's signed integer, so it becomes a real and
// loses digits.
TEST_F(WritesBatch, ParametersBindByTheirJsonType) {
  struct Case {
    json param;
    const char* type;
    const char* text;
  };
  const Case cases[] = {
      {{{"savedId", true}, {"other", 1}}, "integer", "77"},
      {{{"savedId", false}}, "text", "{\"savedId\":false}"},
      {{{"savedId", 1}}, "text", "{\"savedId\":1}"},
      {2.5, "real", "2.5"},
      {json::array({1, 2}), "text", "[1,2]"},
      {true, "integer", "1"},
      {nullptr, "null", ""},
      {"text", "text", "text"},
      {std::uint64_t{18446744073709551615u}, "real", "1.84467440737096e+19"},
  };
  for (const auto& c : cases) {
    // Leaves one row per case, as the queries below have no condition to pick theirs.
    company.exec("DELETE FROM probe");
    // The extra array makes the value a single parameter; without it [1,2] would count as two.
    ASSERT_EQ(run({SqlWrite{"INSERT INTO probe (v) VALUES ($1)", json::array({c.param})}}, 77), "");
    EXPECT_EQ(company.text("SELECT typeof(v) FROM probe"), c.type) << c.param;
    EXPECT_EQ(company.text("SELECT CAST(v AS TEXT) FROM probe"), c.text) << c.param;
  }
}

// Every batch has to succeed while eight threads compete for the same database, so a writer that
// finds it busy must wait rather than fail.
TEST_F(WritesBatch, ConcurrentBatchesAllSucceed) {
  constexpr int kThreads = 8;
  constexpr int kBatches = 15;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int b = 0; b < kBatches; ++b) {
        auto answer = testing_support::call_command(
            *app, "save_together",
            {{"writes", json::array({
                            {{"sql", "INSERT INTO probe (v) VALUES ($1)"}, {"params", {t}}},
                            {{"sql", "UPDATE probe SET v = v WHERE v = $1"}, {"params", {t}}},
                        })}},
            app_state::Origin::Page);
        if (!answer || !answer->ok) {
          // Shared by all the threads, hence atomic.
          ++failures;
          ADD_FAILURE() << (answer ? answer->value.dump() : "no answer");
        }
      }
    });
  }
  // The threads use the fixture and the counter by reference, so all must end before the totals
  // are read: 8 threads with 15 batches give 120 rows.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(count("probe"), kThreads * kBatches);
}

}  // namespace
}  // namespace writes
