/*
 * Builds a migrated company file once per process and gives each TestCompany a copy of its own in
 * a temporary folder. A constructor picks the file to copy, start() copies it and opens the pool,
 * and the helpers then run SQL on connections leased from that pool. Setup and query errors are
 * recorded as test failures instead of being returned, except by connect(), which hands its result
 * to the caller.
 */
#include "testing/company_fixture.hpp"

#include <gtest/gtest.h>

#include "schema/migrations.hpp"
#include "testing/temp_home.hpp"

namespace testing_support {

void migrate_new_company_file(const std::filesystem::path& path) {
  auto options = company_connect_options(path);
  options.create_if_missing = true;
  // A scratch file: no need to wait for the disk after every script.
  options.pragma("synchronous", "OFF");
  auto connection = db::connect(options);
  ASSERT_TRUE(connection) << connection.error();
  for (const auto& migration : schema::migrations()) {
    std::string error;
    // The loop stops at the first statement that fails, so a script that fails is not followed by
    // its COMMIT.
    for (std::string_view sql : {std::string_view("BEGIN"), migration.sql, std::string_view("COMMIT")}) {
      if (auto status = connection->exec(sql); !status) {
        error = status.error();
        break;
      }
    }
    // The result of the rollback is dropped because BEGIN itself may be what failed, leaving no
    // transaction to end. FAIL then returns, so later scripts don't run on a half-built schema.
    if (!error.empty()) {
      (void)connection->exec("ROLLBACK");
      FAIL() << "schema script " << migration.version << " (" << migration.description
             << "): " << error;
    }
  }
}

db::ConnectOptions company_connect_options(const std::filesystem::path& path) {
  db::ConnectOptions options;
  options.path = path;
  options.pragma("foreign_keys", "ON").pragma("journal_mode", "DELETE");
  return options;
}

namespace {

// Every schema script is run once per test process, on a template file that
// each TestCompany copies.
const std::filesystem::path& migrated_template() {
  // The static's initializer runs on the first call alone, even with several threads. The
  // migrating connection is local to migrate_new_company_file, so it is gone before the path is
  // handed out for copying.
  static const std::filesystem::path file = [] {
    auto path = make_process_temp_dir("company-template") / "template.wendrosil";
    migrate_new_company_file(path);
    return path;
  }();
  return file;
}

}  // namespace

// path_ is built from folder_, so folder_ must stay declared before it in the class.
TestCompany::TestCompany(db::PoolOptions pool_options)
    : folder_(make_temp_dir("company")), path_(folder_ / "books.wendrosil") {
  start(migrated_template(), std::move(pool_options));
}

TestCompany::TestCompany(Scratch, db::PoolOptions pool_options)
    : folder_(make_temp_dir("company")), path_(folder_ / "books.wendrosil"), scratch_(true) {
  start(migrated_template(), std::move(pool_options));
}

TestCompany::TestCompany(Scratch, const std::filesystem::path& copy_of, db::PoolOptions pool_options)
    : folder_(make_temp_dir("company")), path_(folder_ / "books.wendrosil"), scratch_(true) {
  start(copy_of, std::move(pool_options));
}

db::ConnectOptions TestCompany::options() const {
  auto options = company_connect_options(path_);
  // Must follow company_connect_options, which asks for the DELETE journal that a scratch file
  // replaces.
  if (scratch_) options.pragma("synchronous", "OFF").pragma("journal_mode", "MEMORY");
  return options;
}

void TestCompany::start(const std::filesystem::path& copy_of, db::PoolOptions pool_options) {
  // Copies the main file alone. That is enough with a rollback journal, where committed data is in
  // the main file, as long as no write is open on the source.
  std::filesystem::copy_file(copy_of, path_);
  auto pool = db::connect_pool(options(), pool_options);
  if (!pool) {
    ADD_FAILURE() << "company pool: " << pool.error();
    return;
  }
  pool_ = std::move(*pool);
}

TestCompany::~TestCompany() {
  // The pool is closed before its file is removed. It is absent when start() failed.
  if (pool_) pool_->close();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

lib::Result<db::Connection> TestCompany::connect() const {
  return db::connect(options());
}

// The two flags are just noted in the record; the pool's connections are opened the same way
// whatever they say.
app_state::OpenCompany TestCompany::open_company(bool read_only, bool view_only) const {
  app_state::OpenCompany open;
  open.url = "sqlite:" + path_.string();
  open.path = path_.string();
  open.name = "Test Books";
  open.pool = pool_;
  open.read_only = read_only;
  open.view_only = view_only;
  return open;
}

// A failed ASSERT leaves this method but not the test, which goes on with the failure recorded.
void TestCompany::exec(const std::string& sql) {
  auto lease = pool().acquire();
  ASSERT_TRUE(lease) << lease.error();
  auto status = lease->connection().exec(sql);
  ASSERT_TRUE(status) << status.error() << "\nin: " << sql;
}

std::string TestCompany::text(const std::string& sql) {
  auto lease = pool().acquire();
  if (!lease) {
    ADD_FAILURE() << lease.error();
    return {};
  }
  auto value = lease->connection().query_value(sql);
  if (!value) {
    ADD_FAILURE() << value.error() << "\nin: " << sql;
    return {};
  }
  if (value->is_null()) return {};
  // A JSON string is returned without the quotes dump() would add; the integer 42 becomes "42".
  return value->is_string() ? value->get<std::string>() : value->dump();
}

// NULL, no row and a failed query all give 0. The text is read as far as it is a whole number, so
// 12.5 gives 12, and text that doesn't start with a number throws.
std::int64_t TestCompany::number(const std::string& sql) {
  const std::string value = text(sql);
  return value.empty() ? 0 : std::stoll(value);
}

}  // namespace testing_support
