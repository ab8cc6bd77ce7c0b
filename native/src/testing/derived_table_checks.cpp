/*
 * Runs a caller's list of damages or writes against derived tables and compares what is stored
 * with what should be there. The caller supplies the SQL, the install step and the functions that
 * read the rows as text, so nothing here depends on particular tables. Both checks use one
 * connection from start to end, and each case starts from the state the previous one restored.
 */
#include "testing/derived_table_checks.hpp"

#include <gtest/gtest.h>

namespace testing_support {

namespace {

void exec(db::Connection& connection, const std::string& sql) {
  ASSERT_TRUE(connection.exec(sql).ok()) << sql;
}

std::string count_of(db::Connection& connection, const std::string& sql) {
  auto value = connection.query_value(sql);
  EXPECT_TRUE(value.ok()) << sql;
  return value ? value->dump() : "";
}

}  // namespace

void expect_rebuilt_when_broken(db::Connection& connection, const RebuildChecks& checks) {
  // The same mark: the open leaves the rows as they are (even wrong ones).
  exec(connection, checks.spoil);
  ASSERT_TRUE(checks.install(connection).ok());
  // Shows that the spoiling changed something; otherwise the rebuild checks below would prove
  // nothing.
  EXPECT_NE(checks.stored(), checks.expected);

  for (const char* broken : checks.breaks) {
    SCOPED_TRACE(broken);
    exec(connection, broken);
    ASSERT_TRUE(checks.install(connection).ok());
    EXPECT_EQ(checks.stored(), checks.expected);
    EXPECT_EQ(count_of(connection, "SELECT COUNT(*) FROM sqlite_master WHERE name = '" + checks.foreign + "'"), "0");
    EXPECT_EQ(count_of(connection, "SELECT COUNT(*) FROM " + checks.version_table), "1");
  }
}

void expect_sums_follow_every_write(db::Connection& connection, std::span<const WriteCase> cases,
                                    const std::function<std::string()>& stored,
                                    const std::function<std::string()>& summed, const std::string& expected,
                                    const std::function<void()>& also) {
  for (const WriteCase& one : cases) {
    SCOPED_TRACE(one.what);
    // The pragma does nothing inside a transaction.
    if (one.without_foreign_keys) exec(connection, "PRAGMA foreign_keys = OFF");
    exec(connection, "BEGIN");
    exec(connection, one.sql);
    // Compared before the rollback, while the write and what the triggers made of it are both
    // visible.
    EXPECT_EQ(stored(), summed());
    if (also) also();
    exec(connection, "ROLLBACK; PRAGMA foreign_keys = ON");
    EXPECT_EQ(stored(), expected);
  }
}

}  // namespace testing_support
