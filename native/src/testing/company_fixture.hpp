#pragma once
// A real company file for tests: a fresh SQLCipher file in a temporary folder
// with every schema script applied (no history table: that is the opener's),
// and a connection pool on it (foreign keys on, rollback journal), made
// without the program's opener.
#include <filesystem>
#include <optional>
#include <string>

#include "app_state/open_company.hpp"
#include "db/connection.hpp"
#include "db/pool.hpp"

namespace testing_support {

// Applies every schema script, each in its own transaction, on a new file at
// `path`. Fails the calling test when a script fails.
void migrate_new_company_file(const std::filesystem::path& path);

// The connection options the fixture's pool uses for `path`.
db::ConnectOptions company_connect_options(const std::filesystem::path& path);

class TestCompany {
 public:
  explicit TestCompany(db::PoolOptions pool_options = {});
  // A file never waited for on the disk (no sync, journal in memory): for
  // tests that make many copies and many small writes, such as the random
  // runs of several computers, where only what the books hold matters.
  struct Scratch {};
  explicit TestCompany(Scratch, db::PoolOptions pool_options = {});
  // A scratch copy of another company file (one whose pool has no write
  // open), rather than of the empty migrated one.
  TestCompany(Scratch, const std::filesystem::path& copy_of, db::PoolOptions pool_options = {});
  ~TestCompany();
  TestCompany(const TestCompany&) = delete;
  TestCompany& operator=(const TestCompany&) = delete;

  const std::filesystem::path& path() const { return path_; }
  db::Pool& pool() { return *pool_; }
  // A fresh connection of its own, outside the pool.
  lib::Result<db::Connection> connect() const;

  // The record of this company as the open company, for CurrentCompany.
  app_state::OpenCompany open_company(bool read_only = false, bool view_only = false) const;

  // Runs statements on a pooled connection; fails the calling test on error.
  void exec(const std::string& sql);
  // The first column of the first row, as text (empty when NULL or no row).
  std::string text(const std::string& sql);
  std::int64_t number(const std::string& sql);

 private:
  void start(const std::filesystem::path& copy_of, db::PoolOptions pool_options);
  db::ConnectOptions options() const;

  std::filesystem::path folder_;
  std::filesystem::path path_;
  bool scratch_ = false;
  std::optional<db::Pool> pool_;
};

}  // namespace testing_support
