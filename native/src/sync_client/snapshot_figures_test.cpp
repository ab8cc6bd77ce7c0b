// Figures, not a check: a company file of WENDROSIL_SNAPSHOT_MB megabytes
// (1024 for the 1 GB run) shared through the real account server and opened
// on a second computer, with the file's size, the sealed copy's size, the
// time each way and the process's peak memory beside them. Skipped unless
// the variable is set, so the test run never pays for it:
//   WENDROSIL_SNAPSHOT_MB=1024 build/wendrosil_tests --gtest_filter='SnapshotFigures.*'
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "sync_client/roles.hpp"
#include "testing/real_sync_server.hpp"
#include "testing/sync_computer.hpp"

namespace snapshot_figures {

using json = nlohmann::ordered_json;

double megabytes(std::uintmax_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

double peak_memory_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

TEST(SnapshotFigures, ACompanyOfTheGivenSizeUpAndDown) {
  const char* given = std::getenv("WENDROSIL_SNAPSHOT_MB");
  if (!given) GTEST_SKIP() << "set WENDROSIL_SNAPSHOT_MB to run it";
  const long size_mb = std::max(1L, std::atol(given));
  sync_client::clear_role_cache();
  testing_support::AccountServerProcess server;
  testing_support::SyncComputer a(testing_support::real_server_link(server), "ann@example.com");
  a.new_company("Big", "big-ref");
  // Memos of 1 MiB each, random so nothing compresses; the audit history
  // keeps each once more, so the file is twice their size (the history stays
  // on this computer: the copy holds the memos once).
  for (long filled = 0; filled < size_mb / 2; filled += 64)
    a.exec("INSERT INTO transactions (kind, date, memo) SELECT 'journal', '2025-01-01', hex(randomblob(524288)) "
           "FROM (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
           std::to_string(std::max(1L, std::min(64L, size_mb / 2 - filled))) + ") SELECT i FROM n)");
  a.exec("PRAGMA wal_checkpoint(TRUNCATE)");
  const auto file_size = std::filesystem::file_size(a.company_path());
  const double memory_before = peak_memory_mb();

  const auto shared_at = std::chrono::steady_clock::now();
  json status = a.ok("sync_share");
  const double up = std::chrono::duration<double>(std::chrono::steady_clock::now() - shared_at).count();
  ASSERT_EQ(status["state"], "up_to_date") << status.dump();
  const double memory_after_up = peak_memory_mb();

  testing_support::SyncComputer b(testing_support::real_server_link(server), "ann@example.com");
  json listed = b.ok("sync_shared_companies");
  const auto sealed_size = listed[0]["snapshot_size"].get<std::uintmax_t>();
  const auto opened_at = std::chrono::steady_clock::now();
  json path = b.ok("sync_open_shared", {{"companyRef", "big-ref"}});
  const double down = std::chrono::duration<double>(std::chrono::steady_clock::now() - opened_at).count();
  ASSERT_TRUE(path.is_string()) << path.dump();
  const double memory_after_down = peak_memory_mb();

  std::printf("snapshot of a %.0f MiB company file: sealed %.0f MiB, opened on the other computer %.0f MiB\n",
              megabytes(file_size), megabytes(sealed_size),
              megabytes(std::filesystem::file_size(path.get<std::string>())));
  std::printf("  share and upload (copy, clean, re-key, seal, send): %.1f s, %.0f MiB/s\n", up,
              megabytes(file_size) / up);
  std::printf("  download and open on another computer:              %.1f s, %.0f MiB/s\n", down,
              megabytes(file_size) / down);
  std::printf("  peak memory of the process: %.0f MiB before, %.0f MiB after the upload, %.0f MiB after the download\n",
              memory_before, memory_after_up, memory_after_down);
  b.open(path.get<std::string>());
  EXPECT_EQ(b.number("SELECT COUNT(*) FROM transactions"), a.number("SELECT COUNT(*) FROM transactions"));
}

}  // namespace snapshot_figures
