// The migrator: applies the schema scripts a company file lacks, each whole in
// one transaction together with its row in the history table, after checking
// that the scripts the file already had are unchanged.
#include <openssl/sha.h>

#include <chrono>
#include <map>
#include <set>

#include "company/connect.hpp"
#include "db/transaction.hpp"

namespace company {

namespace {

// IF NOT EXISTS lets run_migrations execute this on each run. The primary key on version means a
// second row for the same version is refused, so apply can't record a script twice.
std::string history_table_sql() {
  return std::string("CREATE TABLE IF NOT EXISTS ") + kMigrationHistoryTable +
         " (\n"
         "    version BIGINT PRIMARY KEY,\n"
         "    description TEXT NOT NULL,\n"
         "    installed_on TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,\n"
         "    success BOOLEAN NOT NULL,\n"
         "    checksum BLOB NOT NULL,\n"
         "    execution_time BIGINT NOT NULL\n"
         ")";
}

// The versions the file has had, with their recorded checksums.
lib::Result<std::map<std::int64_t, std::vector<std::uint8_t>>> applied_migrations(db::Connection& connection) {
  auto statement =
      connection.prepare(std::string("SELECT version, checksum FROM ") + kMigrationHistoryTable + " ORDER BY version");
  if (!statement) return statement.failure();
  std::map<std::int64_t, std::vector<std::uint8_t>> applied;
  for (;;) {
    // A step has three outcomes: a failure, true for a row to read, or false at the end. The
    // failure must be tested first, since only a successful result can be dereferenced.
    auto row = statement->step();
    if (!row) return row.failure();
    if (!*row) break;
    applied[statement->column_int64(0)] = statement->column_blob(1);
  }
  return applied;
}

// Runs one script and records it. The script and its history row share a transaction, so a failure
// before the commit returns with neither committed, and the version still counts as missing on the
// next run. The row goes in with execution_time -1, because the duration isn't known until the
// commit is done.
lib::Status apply(db::Connection& connection, const Migration& migration) {
  const auto started = std::chrono::steady_clock::now();
  auto transaction = db::Transaction::begin(connection);
  if (!transaction) return transaction.failure();
  if (auto ran = connection.exec(migration.sql); !ran)
    return lib::fail("while executing migration " + std::to_string(migration.version) + ": " + ran.error());
  auto insert = connection.prepare(std::string("INSERT INTO ") + kMigrationHistoryTable +
                                   " (version, description, success, checksum, execution_time)"
                                   " VALUES ($1, $2, TRUE, $3, -1)");
  if (!insert) return insert.failure();
  const auto checksum = migration_checksum(migration.sql);
  if (auto bound = insert->bind_int64(1, migration.version); !bound) return bound;
  if (auto bound = insert->bind_text(2, migration.description); !bound) return bound;
  if (auto bound = insert->bind_blob(3, checksum); !bound) return bound;
  if (auto inserted = insert->run(); !inserted) return inserted;
  if (auto committed = transaction->commit(); !committed) return committed;

  // The measured time includes the commit, so it can only be stored by a second statement outside
  // the transaction. If that update fails, the script stays applied and its row keeps -1, yet the
  // caller gets the failure and stops there.
  const auto took = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started);
  auto update = connection.prepare(std::string("UPDATE ") + kMigrationHistoryTable +
                                   " SET execution_time = $1 WHERE version = $2");
  if (!update) return update.failure();
  (void)update->bind_int64(1, took.count());
  (void)update->bind_int64(2, migration.version);
  return update->run();
}

}  // namespace

std::vector<Migration> migration_source() {
  std::vector<Migration> out;
  for (const auto& script : schema::migrations())
    out.push_back({script.version, std::string(script.description), std::string(script.sql)});
  return out;
}

// Hashes the exact bytes of the script into 48 bytes. Even a changed space or line ending in a
// script that has already run makes check_migration_history refuse the file.
std::vector<std::uint8_t> migration_checksum(std::string_view sql) {
  std::vector<std::uint8_t> digest(SHA384_DIGEST_LENGTH);
  SHA384(reinterpret_cast<const unsigned char*>(sql.data()), sql.size(), digest.data());
  return digest;
}

// Every recorded version must still be in the list with the same checksum; versions that are only
// in the list are fine and are left for run_migrations. The map holds pointers into the list, so
// the list must outlive it.
lib::Result<std::set<std::int64_t>> check_migration_history(db::Connection& connection,
                                                             const std::vector<Migration>& list) {
  auto applied = applied_migrations(connection);
  if (!applied) return applied.failure();
  std::map<std::int64_t, const Migration*> by_version;
  for (const auto& migration : list) by_version[migration.version] = &migration;
  std::set<std::int64_t> versions;
  for (const auto& [version, checksum] : *applied) {
    auto found = by_version.find(version);
    if (found == by_version.end())
      return lib::fail("migration " + std::to_string(version) + " was previously applied but is missing");
    if (migration_checksum(found->second->sql) != checksum)
      return lib::fail("migration " + std::to_string(version) + " was previously applied but has been modified");
    versions.insert(version);
  }
  return versions;
}

// The history table has to exist before the check reads it. Going through a map runs the scripts
// in ascending version order whatever the order of the list: with 3, 1, 2 listed and 1 recorded, 2
// runs and then 3. The first failure ends the loop, and scripts committed before it stay applied.
lib::Status run_migrations(db::Connection& connection, const std::vector<Migration>& list) {
  if (auto created = connection.exec(history_table_sql()); !created) return created;
  auto applied = check_migration_history(connection, list);
  if (!applied) return applied.failure();
  std::map<std::int64_t, const Migration*> by_version;
  for (const auto& migration : list) by_version[migration.version] = &migration;
  for (const auto& [version, migration] : by_version) {
    if (applied->count(version)) continue;
    if (auto done = apply(connection, *migration); !done) return done;
  }
  return {};
}

}  // namespace company
