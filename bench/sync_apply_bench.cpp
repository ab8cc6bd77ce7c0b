// Change application at scale: the time to apply N other computers' sets (a
// journal of two lines each) in one call, and to undo and replay an outbox of
// N unsent rows around one incoming set, at N = 1,000, 10,000 and 100,000,
// with the growth exponent from each size to the next (1.0 is linear).
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "company/migrations.hpp"
#include "db/connection.hpp"
#include "db/pool.hpp"
#include "sync/capture.hpp"
#include "sync/write.hpp"
#include "sync_apply/apply.hpp"

#include "bench_support.hpp"

namespace {

using sync_apply::IncomingSet;
using sync_apply::Json;

db::Pool new_company(const std::filesystem::path& path) {
  db::ConnectOptions options;
  options.path = path;
  options.create_if_missing = true;
  options.pragma("foreign_keys", "ON");
  auto pool = db::connect_pool(options);
  bench::check(pool.ok(), "open");
  auto lease = pool->acquire();
  for (const auto& migration : company::migrations())
    bench::check(lease->connection().exec(std::string(migration.sql)).ok(), "migration " + std::to_string(migration.version));
  bench::check(lease->connection()
                   .exec("UPDATE sync_state SET capture = 1; UPDATE sync_device SET number = 1;"
                         "INSERT INTO accounts (id, code, name, type) VALUES (9001, 'B1', 'Bank', 'asset'), "
                         "(9002, 'B2', 'Sales', 'income')")
                   .ok(),
               "accounts");
  bench::check(syncing::install_capture_triggers(lease->connection()).ok(), "capture");
  return *pool;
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
                         Json{{"id", base}, {"date", "2025-01-02"}, {"kind", "journal"}}});
  set.changes.push_back({"splits", Json::array({base + 1}), std::nullopt, "insert",
                         Json{{"id", base + 1}, {"transaction_id", base}, {"account_id", 9001}, {"amount", 100}}});
  set.changes.push_back({"splits", Json::array({base + 2}), std::nullopt, "insert",
                         Json{{"id", base + 2}, {"transaction_id", base}, {"account_id", 9002}, {"amount", -100}}});
  return set;
}

double time_applying(const std::filesystem::path& folder, int count) {
  auto pool = new_company(folder / ("apply-" + std::to_string(count) + ".db"));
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

double time_replaying(const std::filesystem::path& folder, int count) {
  auto pool = new_company(folder / ("replay-" + std::to_string(count) + ".db"));
  syncing::Wake wake;
  auto write = syncing::begin_write(pool);
  bench::check(write.ok(), "write");
  bench::check(write->connection()
                   .exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                         std::to_string(count) +
                         ") INSERT INTO payees (id, name) SELECT 1099511627776 + i, 'Payee ' || i FROM n")
                   .ok(),
               "payees");
  bench::check(syncing::commit_write(std::move(*write), wake).ok(), "commit");
  const auto start = bench::Clock::now();
  auto applied = sync_apply::apply_change_sets(pool, "owner", {journal_from_there(1)}, 1, false);
  const double ms = bench::ms_since(start);
  bench::check(applied.ok(), applied.ok() ? "" : applied.error());
  pool.close();
  return ms;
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
  const std::vector<int> sizes{1000, 10000, 100000};
  std::vector<double> apply_times, replay_times;
  for (int size : sizes) apply_times.push_back(time_applying(folder, size));
  for (int size : sizes) replay_times.push_back(time_replaying(folder, size));
  print_row("apply sets (3 rows each)", sizes, apply_times);
  print_row("undo and replay outbox rows", sizes, replay_times);
  std::filesystem::remove_all(folder);
  return 0;
}
