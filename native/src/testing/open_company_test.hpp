#pragma once
// A test fixture for commands that work on the open company: an application
// in a fresh folder, a company opened for changes in it, and the calls and
// SQL the tests make against it.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "app_state/open_company.hpp"
#include "company/open.hpp"
#include "db/sql.hpp"
#include "testing/test_app.hpp"

namespace testing_support {

class OpenCompanyTest : public ::testing::Test {
 protected:
  using json = nlohmann::ordered_json;

  // Opens (creating it when missing) the company file at path for changes.
  void open_company_at(const std::filesystem::path& path) {
    company_path = path;
    std::filesystem::create_directories(path.parent_path());
    auto opened = company::open_company(*app, path, false);
    ASSERT_TRUE(opened) << opened.error();
    // The daily backup follows the open in the background; tests start from
    // the books with it made.
    app->daily_backups.wait_all();
  }

  // A command that must succeed: its answer.
  json ok(const std::string& name, json args = json::object()) {
    auto answer = call_command(*app, name, std::move(args), app_state::Origin::Page, patience);
    EXPECT_TRUE(answer && answer->ok) << name << ": " << (answer ? answer->value.dump() : "no answer");
    return answer ? answer->value : json();
  }
  // A command that must be refused: its failure text.
  std::string refused(const std::string& name, json args = json::object()) {
    auto answer = call_command(*app, name, std::move(args), app_state::Origin::Page, patience);
    EXPECT_TRUE(answer && !answer->ok) << name << ": " << (answer ? answer->value.dump() : "no answer");
    return answer && answer->value.is_string() ? answer->value.get<std::string>() : "";
  }

  // Runs SQL on the open company's pool (no write gate: the test's own setup).
  void exec(const std::string& sql) {
    auto pool = app_state::company_pool(*app);
    ASSERT_TRUE(pool);
    auto lease = pool->acquire();
    ASSERT_TRUE(lease);
    auto done = (*lease)->exec(sql);
    ASSERT_TRUE(done) << done.error();
  }
  // The first column of the first row as a number; -1 when it can't be read.
  std::int64_t count(const std::string& sql) {
    auto pool = app_state::company_pool(*app);
    if (!pool) return -1;
    auto lease = pool->acquire();
    auto value = (*lease)->query_value(sql);
    return value ? value->get<std::int64_t>() : -1;
  }

  // Every row of a query, as objects keyed by column name.
  json rows(const std::string& sql) {
    auto pool = app_state::company_pool(*app);
    if (!pool) return json::array();
    auto lease = pool->acquire();
    auto found = db::select(**lease, sql, json::array());
    EXPECT_TRUE(found) << (found ? "" : found.error());
    return found ? *found : json::array();
  }

  TestApp app;
  std::filesystem::path company_path;
  // How long a call may take; slow commands (reading documents) wait longer.
  std::chrono::milliseconds patience{std::chrono::seconds(60)};
};

}  // namespace testing_support
