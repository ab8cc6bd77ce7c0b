#pragma once
// Checks shared by the tables the program derives from the books and keeps
// with triggers (the monthly split and stock sums): rebuilt at install when
// a piece is broken, and equal to a fresh sum after every kind of write.
#include <functional>
#include <span>
#include <string>

#include "db/connection.hpp"
#include "lib/result.hpp"

namespace testing_support {

// Each break (a changed mark, a foreign object of the tables' name, a
// missing table or trigger) is made, then the install runs: the stored
// rows are `expected` again, `foreign` is gone and `version_table` holds
// one mark. Before that, the install on intact tables leaves a wrong row
// (`spoil`) as it is.
struct RebuildChecks {
  std::function<lib::Status(db::Connection&)> install;
  std::function<std::string()> stored;
  std::string expected;
  std::string spoil;
  std::span<const char* const> breaks;
  std::string foreign;
  std::string version_table;
};
void expect_rebuilt_when_broken(db::Connection& connection, const RebuildChecks& checks);

struct WriteCase {
  const char* what;
  const char* sql;
  bool without_foreign_keys = false;
};

// Each write in a transaction of its own: after it `stored` equals
// `summed` (and `also` holds, when given); after its rollback the stored
// rows are `expected` again.
void expect_sums_follow_every_write(db::Connection& connection, std::span<const WriteCase> cases,
                                    const std::function<std::string()>& stored,
                                    const std::function<std::string()>& summed, const std::string& expected,
                                    const std::function<void()>& also = {});

}  // namespace testing_support
