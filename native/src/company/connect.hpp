#pragma once
// Turning a company file's path into a connection pool on a database whose
// schema is current: how the file is connected (plain, or through the company
// file VFS with its raw key), the check that the whole file is here and is a
// company file, the refusal of files made by a newer program, the backup made
// before an existing file is upgraded, the migrations and the sync capture
// triggers.
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.hpp"
#include "db/pool.hpp"
#include "lib/result.hpp"
#include "schema/migrations.hpp"

namespace company {

// The migration history table every company file carries.
inline constexpr const char* kMigrationHistoryTable = "_migration_history";

// The company-file extension (without its dot).
inline constexpr const char* kCompanyExtension = "wendrosil";

// "This company file isn't fully on this computer yet. ..." and friends.
extern const char* const kNotFullyHereText;
extern const char* const kNotCompanyFileText;
extern const char* const kNewerVersionText;

// A company database, connected and up to date, with the company's name
// ("My Company" when it can't be read).
struct OpenedDatabase {
  db::Pool pool;
  std::string name;
};

// A read-only copy of a company file, opened: its pool, the company's name
// and where the copy lies.
struct ViewCopy {
  db::Pool pool;
  std::string name;
  std::filesystem::path copy_path;
};

// How a company file is connected: plain options for a file without a
// company-file header (also a missing file), the keyed options through the VFS
// when the company key is on this computer, else the "[locked] " text.
lib::Result<db::ConnectOptions> company_connect_options(const std::filesystem::path& path);

// The options with a page cache that holds big books: SQLCipher decrypts
// every page it reads from the file, so a report that revisits the splits
// and transactions pages pays that again for each page the cache let go.
// All connections of the process share that cache's size as one budget.
db::ConnectOptions with_book_cache(db::ConnectOptions options);

// The options with the connection pragma query_only set to "ON" or "OFF".
db::ConnectOptions with_query_only(db::ConnectOptions options, const std::string& value);

// True when the file begins with a readable company-file header.
bool has_header(const std::filesystem::path& path);

// Reads the whole file once (so a cloud placeholder is fetched) and checks its
// first bytes are those of a company file.
lib::Status check_company_file(const std::filesystem::path& path);

// The highest version in the migration history table; 0 when there is none.
std::int64_t schema_version(const db::Pool& pool);

// Connects (creating the file only when !existed), refuses foreign and newer
// files, backs an existing file up before upgrading it, migrates and refreshes
// the capture triggers.
lib::Result<OpenedDatabase> connect_and_migrate(const std::filesystem::path& path,
                                                const std::filesystem::path& backups_folder,
                                                bool existed);

// The file check, then connect_and_migrate, retrying once (after 3 seconds)
// a file that SQLite saw moved underneath it (code 1032).
lib::Result<OpenedDatabase> open_checked(const std::filesystem::path& path,
                                         const std::filesystem::path& backups_folder);

// Empties `folder`, copies the file into it as "<stem>.wendrosil", brings the
// copy up to date and opens it read-only.
lib::Result<ViewCopy> open_view_copy(const std::filesystem::path& path,
                                     const std::filesystem::path& folder);

// The migrator. Each migration runs whole in its own transaction and is
// recorded in the history table with a checksum of its script; a recorded
// script whose checksum no longer matches is refused.
struct Migration {
  std::int64_t version;
  std::string description;
  std::string sql;
};

// One migration per embedded schema script.
std::vector<Migration> migration_source();

// The checksum recorded for a script: the SHA-384 digest (48 bytes) of its text.
std::vector<std::uint8_t> migration_checksum(std::string_view sql);

// The versions the history table records, each checked against `migrations`: a
// recorded version the program lacks, or whose script has changed since, is
// refused with the migrator's text.
lib::Result<std::set<std::int64_t>> check_migration_history(db::Connection& connection,
                                                            const std::vector<Migration>& migrations);

// Applies, in ascending order, every migration whose version the history table
// lacks. The failure text is the migrator's own (without the "Couldn't upgrade"
// lead-in).
lib::Status run_migrations(db::Connection& connection, const std::vector<Migration>& migrations);

}  // namespace company
