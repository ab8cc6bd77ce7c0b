#pragma once
// Checks the native tests share for the SQL they run themselves.
#include <gtest/gtest.h>

#include <string>

#include "db/connection.hpp"

namespace testing_support {

// Runs SQL that must succeed; the test fails with SQLite's text when it doesn't.
inline void exec_ok(db::Connection& connection, const std::string& sql) {
  auto status = connection.exec(sql);
  ASSERT_TRUE(status.ok()) << status.error();
}

}  // namespace testing_support
