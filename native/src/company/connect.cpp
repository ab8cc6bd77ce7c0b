#include "company/connect.hpp"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "cipher/conversion.hpp"
#include "cipher/header.hpp"
#include "cipher/keys.hpp"
#include "cipher/locked.hpp"
#include "company/backups.hpp"
#include "db/fence.hpp"
#include "file_vfs/file_vfs.hpp"
#include "lib/file_names.hpp"
#include "report_sums/cash_basis.hpp"
#include "report_sums/split_months.hpp"
#include "report_sums/stock_months.hpp"
#include "sync/capture.hpp"

namespace company {

namespace fs = std::filesystem;

const char* const kNotFullyHereText =
    "This company file isn't fully on this computer yet. If it's in Dropbox or iCloud, wait until it has finished "
    "syncing (in Finder, choose Make Available Offline), then open it again.";
const char* const kNotCompanyFileText = "That file isn't an Wendrosil company file.";
const char* const kNewerVersionText = "This company file was made by a newer version of Wendrosil.";

namespace {

constexpr const char* kDefaultCompanyName = "My Company";
// SQLite's SQLITE_READONLY_DBMOVED, as the connection's failure text carries it.
constexpr const char* kMovedCode = "(code: 1032)";
constexpr std::chrono::seconds kMovedRetryDelay{3};

std::string couldnt_open(const fs::path& path, const std::string& error) {
  return "Couldn't open " + path.string() + ": " + error;
}

// Reads the whole file, counting its bytes, so a placeholder of a cloud folder
// is fetched; answers the first 32 bytes, or none when they can't be read or
// fewer bytes arrive than the file's size says.
struct FileStart {
  bool complete = false;
  unsigned char first[32] = {};
};

constexpr std::size_t kWholeReadBlock = 1u << 20;

// The bytes from the file's offset to its end, counted, or none after a read
// error. They are read into memory as any read does (so a cloud folder's
// placeholder is fetched), but sent on to /dev/null inside the kernel: copying
// 2 GB out to the program was most of the time an open of big books took.
std::optional<std::uint64_t> read_to_end(int fd) {
  std::uint64_t rest = 0;
  if (const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC); sink >= 0) {
    std::optional<std::uint64_t> sent;
    bool unsupported = false;
    for (;;) {
      const ssize_t n = ::sendfile(sink, fd, nullptr, std::size_t{1} << 30);
      if (n < 0 && errno == EINTR) continue;
      unsupported = n < 0 && rest == 0 && (errno == EINVAL || errno == ENOSYS);
      if (n < 0) break;
      if (n == 0) {
        sent = rest;
        break;
      }
      rest += static_cast<std::uint64_t>(n);
    }
    ::close(sink);
    if (!unsupported) return sent;  // none after a read error
  }
  // Large reads: in small ones the system calls, not the disk, take the time
  // on big books (a quarter of a million of them for 2 GB at 8 KiB).
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  std::vector<char> buffer(kWholeReadBlock);
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return rest;
    rest += static_cast<std::uint64_t>(n);
  }
}

FileStart read_file_start(int fd) {
  FileStart start;
  struct stat info {};
  const std::uint64_t size = ::fstat(fd, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  std::size_t got_first = 0;
  while (got_first < 32) {
    const ssize_t n = ::read(fd, start.first + got_first, 32 - got_first);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return start;
    got_first += static_cast<std::size_t>(n);
  }
  // A read error ends the count at 32.
  const std::uint64_t rest = read_to_end(fd).value_or(0);
  start.complete = 32 + rest >= size;
  return start;
}

void close_pool(db::Pool& pool) { pool.close(); }

std::string company_name(const db::Pool& pool) {
  auto lease = pool.acquire();
  if (!lease) return kDefaultCompanyName;
  auto value = (*lease)->query_value("SELECT name FROM company WHERE id = 1");
  if (!value || !value->is_string()) return kDefaultCompanyName;
  return value->get<std::string>();
}

lib::Result<bool> has_history_table(const db::Pool& pool) {
  auto lease = pool.acquire();
  if (!lease) return lease.failure();
  auto count = (*lease)->query_value(std::string("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = '") +
                                     kMigrationHistoryTable + "'");
  if (!count) return count.failure();
  return count->is_number_integer() && count->get<std::int64_t>() >= 1;
}

lib::Status migrate(const db::Pool& pool) {
  auto lease = pool.acquire();
  if (!lease) return lease.failure();
  return run_migrations(lease->connection(), migration_source());
}

}  // namespace

// In a rollback journal a commit waits until every reader has finished, and
// the page's reads may run until their deadline: a write waits that long and
// more before it gives up, so no save is refused because a report was running.
constexpr std::chrono::milliseconds kCompanyBusyTimeout = db::kPageSqlDeadline + std::chrono::seconds(15);

lib::Result<db::ConnectOptions> company_connect_options(const fs::path& path) {
  const auto header = cipher::read_company_header(path);
  if (!header.has_header()) {
    // Through the program's own layer, which moves nothing for a plain file:
    // a daily backup's copy sees every write the program makes to it.
    auto options = file_vfs::plain_connect_options(path);
    options.busy_timeout = kCompanyBusyTimeout;
    return options;
  }
  auto key = cipher::load_company_key(header.unlock);
  if (!key) return lib::fail(cipher::locked_error(path, header.unlock));
  auto options = file_vfs::keyed_connect_options(path, key->bytes());
  options.busy_timeout = kCompanyBusyTimeout;
  return options;
}

// In KiB. SQLite's own default is 2 MiB per connection; pages are taken only
// as they are read, so a small company uses what it needs, and 32 MiB holds
// what a statement reads of books of a hundred thousand transactions.
constexpr int kBookCacheKiB = 32 * 1024;

db::ConnectOptions with_book_cache(db::ConnectOptions options) {
  // The pool keeps up to ten connections and each would fill a cache of its
  // own with the same pages, so the caches share one budget of that size for
  // the whole process: one report may use all of it, and ten connections
  // don't hold ten copies of the books' hottest pages.
  static const bool shared_budget = (db::set_shared_heap_limit(std::int64_t{kBookCacheKiB} * 1024), true);
  (void)shared_budget;
  options.pragma("cache_size", "-" + std::to_string(kBookCacheKiB));
  return options;
}

db::ConnectOptions with_query_only(db::ConnectOptions options, const std::string& value) {
  options.pragma("query_only", value);
  return options;
}

bool has_header(const fs::path& path) { return cipher::read_company_header(path).has_header(); }

lib::Status check_company_file(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return lib::fail(couldnt_open(path, std::strerror(errno)));
  const FileStart start = read_file_start(fd);
  ::close(fd);
  if (!start.complete) return lib::fail(kNotFullyHereText);
  if (std::memcmp(start.first, cipher::kSqliteMagic, cipher::kSqliteMagicSize) == 0 ||
      std::memcmp(start.first, cipher::kHeaderLine, cipher::kHeaderLineSize) == 0)
    return {};
  for (unsigned char byte : start.first)
    if (byte != 0) return lib::fail(kNotCompanyFileText);
  return lib::fail(kNotFullyHereText);
}

std::int64_t schema_version(const db::Pool& pool) {
  auto lease = pool.acquire();
  if (!lease) return 0;
  auto value = (*lease)->query_value(std::string("SELECT MAX(version) FROM ") + kMigrationHistoryTable);
  if (!value || !value->is_number_integer()) return 0;
  return value->get<std::int64_t>();
}

// Indexes the screens and reports read through without touching the table
// rows: an account's register lines and sums; a period's lines, reached from
// the date index through their transactions; each product's stock moves with
// what they moved, for on-hand sums, and with everything an item's activity
// shows of them in its own order (position, then id, right after the
// transaction, so a period's moves need neither the table nor a sort); the invoices,
// bills and credits by date, and each one's applications with their amounts,
// which the cash basis looks through document by document. They are the
// program's, not the schema's, so they stay out of the migration history and
// are made when a file lacks them, as the capture triggers are.
static lib::Status install_screen_indexes(const db::Pool& pool) {
  auto lease = pool.acquire();
  if (!lease) return lease.failure();
  return (*lease)->exec(
      "CREATE INDEX IF NOT EXISTS idx_splits_register ON splits (account_id, transaction_id, amount, reconciliation_id);"
      "CREATE INDEX IF NOT EXISTS idx_splits_lines ON splits (transaction_id, account_id, amount);"
      "CREATE INDEX IF NOT EXISTS idx_stock_moves_on_hand ON stock_moves (product_id, transaction_id, quantity, value);"
      "CREATE INDEX IF NOT EXISTS idx_stock_moves_activity "
      "ON stock_moves (product_id, transaction_id, position, id, kind, quantity, value, reason);"
      "CREATE INDEX IF NOT EXISTS idx_transactions_kind ON transactions (kind, date);"
      "CREATE INDEX IF NOT EXISTS idx_applications_documents ON payment_applications (invoice_id, payment_id, amount);");
}

lib::Result<OpenedDatabase> connect_and_migrate(const fs::path& path, const fs::path& backups_folder, bool existed) {
  if (path.has_parent_path()) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error) return lib::fail(error.message());
  }
  auto options = company_connect_options(path);
  if (!options) return options.failure();
  options->pragma("foreign_keys", "ON");
  options->pragma("journal_mode", "DELETE");
  *options = with_book_cache(std::move(*options));
  options->create_if_missing = !existed;

  auto connected = db::connect_pool(*options);
  if (!connected) return lib::fail(couldnt_open(path, connected.error()));
  db::Pool pool = std::move(*connected);
  auto give_up = [&pool](lib::Failure failure) {
    close_pool(pool);
    return failure;
  };

  if (existed) {
    auto history = has_history_table(pool);
    if (!history || !*history) return give_up(lib::fail(kNotCompanyFileText));
  }
  const std::int64_t newest = schema::migrations().back().version;
  const std::int64_t version = schema_version(pool);
  if (version > newest) return give_up(lib::fail(kNewerVersionText));
  if (existed && version >= 1 && version < newest) {
    auto backup = make_backup(pool, path, backups_folder, backup_kind::before_upgrade);
    if (!backup) return give_up(backup.failure());
  }
  if (auto migrated = migrate(pool); !migrated)
    return give_up(lib::fail("Couldn't upgrade the company file: " + migrated.error()));
  if (auto triggers = syncing::install_capture_triggers(pool); !triggers) return give_up(triggers.failure());
  if (auto indexes = install_screen_indexes(pool); !indexes) return give_up(indexes.failure());
  if (auto cash = report_sums::install_cash_basis(pool); !cash) return give_up(cash.failure());
  if (auto months = report_sums::install_stock_months(pool); !months) return give_up(months.failure());
  if (auto sums = report_sums::install_split_months(pool); !sums) return give_up(sums.failure());
  std::string name = company_name(pool);
  return OpenedDatabase{std::move(pool), std::move(name)};
}

lib::Result<OpenedDatabase> open_checked(const fs::path& path, const fs::path& backups_folder) {
  cipher::recover_conversion(path);
  const bool existed = lib::metadata_readable(path);
  if (existed)
    if (auto checked = check_company_file(path); !checked) return checked.failure();
  auto opened = connect_and_migrate(path, backups_folder, existed);
  if (opened || opened.error().find(kMovedCode) == std::string::npos) return opened;
  // SQLite saw the file replaced underneath it (a cloud folder still syncing
  // it): give it a moment, then try once more.
  std::this_thread::sleep_for(kMovedRetryDelay);
  if (auto checked = check_company_file(path); !checked) return checked.failure();
  auto again = connect_and_migrate(path, backups_folder, existed);
  if (!again && again.error().find(kMovedCode) != std::string::npos) return lib::fail(kNotFullyHereText);
  return again;
}

lib::Result<ViewCopy> open_view_copy(const fs::path& path, const fs::path& folder) {
  std::error_code error;
  fs::remove_all(folder, error);
  error.clear();
  fs::create_directories(folder, error);
  if (error) return lib::fail(error.message());

  auto stem = lib::file_stem(path);
  if (!stem || !lib::is_valid_utf8(*stem)) stem = "company";
  const fs::path copy = folder / (*stem + "." + kCompanyExtension);
  fs::copy_file(path, copy, fs::copy_options::overwrite_existing, error);
  if (error) return lib::fail(couldnt_open(path, error.message()));

  auto checked = open_checked(copy, folder / "upgrades");
  if (!checked) return checked.failure();
  checked->pool.close();

  auto options = company_connect_options(copy);
  if (!options) return options.failure();
  options->pragma("foreign_keys", "ON");
  options->pragma("query_only", "ON");
  auto pool = db::connect_pool(with_book_cache(std::move(*options)));
  if (!pool) return lib::fail(couldnt_open(path, pool.error()));
  return ViewCopy{std::move(*pool), std::move(checked->name), copy};
}

}  // namespace company
