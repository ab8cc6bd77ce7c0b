// Change application at scale, on a company that already holds 100,000
// transactions: the time to apply N other computers' sets (a journal of two
// lines each) in one call, and to undo and replay an outbox of N unsent rows
// (journals of three rows, each its own set) around one incoming set, at
// N = 1,000, 10,000 and 100,000, with the growth exponent from each size to
// the next (1.0 is linear).
//
// SYNC_BENCH_SIZES="1000 10000" runs other sizes (a quick profile);
// SYNC_BENCH_BOOKS sets how many transactions the company holds first.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "company/connect.hpp"
#include "db/connection.hpp"
#include "db/pool.hpp"
#include "schema/migrations.hpp"
#include "sync/capture.hpp"
#include "sync_apply/apply.hpp"
#include "writes/write_path.hpp"

#include "bench_support.hpp"

namespace {

using sync_apply::IncomingSet;
using sync_apply::Json;

constexpr std::int64_t kFirstOwnId = std::int64_t{1} << 40;  // this computer's id range (computer 1)
constexpr int kPayees = 1000;

db::Pool open_company(const std::filesystem::path& path, bool create) {
  db::ConnectOptions options;
  options.path = path;
  options.create_if_missing = create;
  options.pragma("foreign_keys", "ON").pragma("synchronous", "OFF");
  // The page cache the program gives a company it opens.
  auto pool = db::connect_pool(company::with_book_cache(std::move(options)));
  bench::check(pool.ok(), pool.ok() ? "" : pool.error());
  return *pool;
}

void run(db::Connection& connection, const std::string& sql, const std::string& what) {
  auto status = connection.exec(sql);
  bench::check(status.ok(), what + ": " + (status.ok() ? "" : status.error()));
}

// The books every run starts from: the schema, the indexes the program adds
// when it opens a file, two accounts, 1,000 payees and `books` journals of
// two lines, all as if received long ago (nothing in the outbox).
std::filesystem::path template_company(const std::filesystem::path& folder, int books) {
  const auto path = folder / "template.db";
  auto pool = open_company(path, true);
  {
  auto lease = pool.acquire();
  db::Connection& connection = lease->connection();
  for (const auto& migration : schema::migrations())
    run(connection, std::string(migration.sql), "migration " + std::to_string(migration.version));
  run(connection,
      "CREATE INDEX IF NOT EXISTS idx_splits_register ON splits (account_id, transaction_id, amount, reconciliation_id);"
      "CREATE INDEX IF NOT EXISTS idx_splits_lines ON splits (transaction_id, account_id, amount);"
      "CREATE INDEX IF NOT EXISTS idx_transactions_kind ON transactions (kind, date);"
      "CREATE INDEX IF NOT EXISTS idx_applications_documents ON payment_applications (invoice_id, payment_id, amount);",
      "indexes");
  const std::string count = std::to_string(books);
  run(connection,
      "BEGIN;"
      "UPDATE sync_device SET number = 1;"
      "INSERT INTO accounts (id, code, name, type) VALUES (9001, 'B1', 'Bank', 'asset'), (9002, 'B2', 'Sales', "
      "'income');"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kPayees) + ")"
      " INSERT INTO payees (id, name) SELECT i, 'Payee ' || i FROM n;"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + count + ")"
      " INSERT INTO transactions (id, date, kind, payee_id) SELECT i, '2024-01-01', 'journal', 1 + i % 1000 FROM n;"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + count + ")"
      " INSERT INTO splits (id, transaction_id, account_id, amount)"
      " SELECT 2 * i, i, 9001, 100 FROM n UNION ALL SELECT 2 * i + 1, i, 9002, -100 FROM n;"
      "COMMIT;"
      "UPDATE sync_state SET capture = 1;",
      "books");
  }
  pool.close();
  return path;
}

db::Pool company_copy(const std::filesystem::path& template_path, const std::filesystem::path& path) {
  std::filesystem::copy_file(template_path, path, std::filesystem::copy_options::overwrite_existing);
  auto pool = open_company(path, false);
  bench::check(syncing::install_capture_triggers(pool).ok(), "capture");
  return pool;
}

IncomingSet journal_from_there(std::int64_t seq) {
  const std::int64_t base = (std::int64_t{2} << 40) + seq * 3;
  IncomingSet set;
  set.seq = seq;
  set.device = 2;
  set.client_id = "o" + std::to_string(seq);
  set.user_name = "Bench";
  set.role = "owner";
  set.changes.push_back({"transactions", Json::array({base}), std::nullopt, "insert",
                         Json{{"id", base}, {"date", "2025-01-02"}, {"kind", "journal"}, {"payee_id", 1 + seq % 1000}}});
  set.changes.push_back({"splits", Json::array({base + 1}), std::nullopt, "insert",
                         Json{{"id", base + 1}, {"transaction_id", base}, {"account_id", 9001}, {"amount", 100}}});
  set.changes.push_back({"splits", Json::array({base + 2}), std::nullopt, "insert",
                         Json{{"id", base + 2}, {"transaction_id", base}, {"account_id", 9002}, {"amount", -100}}});
  return set;
}

double time_applying(const std::filesystem::path& template_path, const std::filesystem::path& folder, int count) {
  auto pool = company_copy(template_path, folder / ("apply-" + std::to_string(count) + ".db"));
  std::vector<IncomingSet> sets;
  for (int i = 1; i <= count; ++i) sets.push_back(journal_from_there(i));
  const auto start = bench::Clock::now();
  auto applied = sync_apply::apply_change_sets(pool, "owner", sets, 1, false);
  const double ms = bench::ms_since(start);
  bench::check(applied.ok() && applied->applied_sets == static_cast<std::uint64_t>(count),
               applied.ok() ? "count" : applied.error());
  pool.close();
  return ms;
}

// `rows` unsent outbox rows: journals entered here, three rows each. They are
// captured in one write for speed and then given a set each, as separate
// saves would have made them (rows without a change set group by stamp).
void unsent_journals(db::Pool& pool, int rows) {
  app_state::SyncWake wake;
  auto write = writes::begin_write(pool);
  bench::check(write.ok(), "write");
  db::Connection& connection = write->connection();
  auto journal = connection.prepare(
      "INSERT INTO transactions (id, date, kind, payee_id) VALUES (?1, '2025-02-01', 'journal', ?2)");
  auto line = connection.prepare("INSERT INTO splits (id, transaction_id, account_id, amount) VALUES (?, ?, ?, ?)");
  bench::check(journal.ok() && line.ok(), "prepare");
  for (int i = 0; i < rows / 3; ++i) {
    const std::int64_t id = kFirstOwnId + 1 + 3 * i;
    journal->reset();
    (void)journal->bind_int64(1, id);
    (void)journal->bind_int64(2, 1 + i % kPayees);
    auto entered = journal->run();
    bench::check(entered.ok(), entered.ok() ? "" : entered.error());
    for (int side = 0; side < 2; ++side) {
      line->reset();
      (void)line->bind_int64(1, id + 1 + side);
      (void)line->bind_int64(2, id);
      (void)line->bind_int64(3, side ? 9002 : 9001);
      (void)line->bind_int64(4, side ? -250 : 250);
      bench::check(line->run().ok(), "line");
    }
  }
  bench::check(writes::commit_write(std::move(*write), wake).ok(), "commit");
  auto lease = pool.acquire();
  run(lease->connection(),
      "UPDATE sync_outbox SET set_id = NULL, stamp = printf('2025-02-01T00:00:00.000Z#%d', (id - 1) / 3);"
      "DELETE FROM sync_sets",
      "sets");
}

double time_replaying(const std::filesystem::path& template_path, const std::filesystem::path& folder, int count) {
  auto pool = company_copy(template_path, folder / ("replay-" + std::to_string(count) + ".db"));
  unsent_journals(pool, count);
  const auto start = bench::Clock::now();
  auto applied = sync_apply::apply_change_sets(pool, "owner", {journal_from_there(1)}, 1, false);
  const double ms = bench::ms_since(start);
  bench::check(applied.ok(), applied.ok() ? "" : applied.error());
  {
    auto lease = pool.acquire();
    auto left = lease->connection().query_value("SELECT COUNT(*) FROM sync_outbox");
    bench::check(left.ok() && left->get<std::int64_t>() == count / 3 * 3, "outbox kept");
  }
  pool.close();
  return ms;
}

std::vector<int> sizes_wanted() {
  std::vector<int> sizes;
  if (const char* text = std::getenv("SYNC_BENCH_SIZES")) {
    std::istringstream in(text);
    for (int size; in >> size;) sizes.push_back(size);
  }
  if (sizes.empty()) sizes = {1000, 10000, 100000};
  return sizes;
}

void print_row(const char* what, const std::vector<int>& sizes, const std::vector<double>& times) {
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    std::printf("%-34s %8d  %10.1f ms", what, sizes[i], times[i]);
    if (i > 0)
      std::printf("  growth exponent %.2f", std::log(times[i] / times[i - 1]) / std::log(double(sizes[i]) / sizes[i - 1]));
    std::printf("\n");
  }
}

}  // namespace

int main() {
  const auto folder = bench::fresh_home();
  const std::vector<int> sizes = sizes_wanted();
  const char* books_text = std::getenv("SYNC_BENCH_BOOKS");
  const int books = books_text ? std::atoi(books_text) : 100000;
  const auto template_path = template_company(folder, books);
  std::printf("company with %d transactions\n", books);
  std::vector<double> apply_times, replay_times;
  for (int size : sizes) apply_times.push_back(time_applying(template_path, folder, size));
  for (int size : sizes) replay_times.push_back(time_replaying(template_path, folder, size));
  print_row("apply sets (3 rows each)", sizes, apply_times);
  print_row("undo and replay outbox rows", sizes, replay_times);
  std::filesystem::remove_all(folder);
  return 0;
}
