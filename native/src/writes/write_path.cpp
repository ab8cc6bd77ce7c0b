#include "writes/write_path.hpp"

#include <algorithm>

#include "app_state/app_state.hpp"

namespace writes {

lib::Result<db::Pool> write_pool(app_state::AppState& app) {
  return app.current_company.with([](const std::optional<app_state::OpenCompany>& open)
                                      -> lib::Result<db::Pool> {
    if (!open || !open->pool) return lib::fail(kNoCompanyOpenText);
    if (open->view_only) return lib::fail(kViewOnlyText);
    if (open->read_only) return lib::fail(kReadOnlyText);
    return *open->pool;
  });
}

lib::Result<Write> begin_write(const db::Pool& pool) {
  // Writers of this process queue for their turn here rather than in SQLite's
  // busy handler; the busy timeout still covers readers and other processes.
  auto turn = pool.writer_turn();
  if (!turn) return turn.failure();
  auto lease = pool.acquire();
  if (!lease) return lease.failure();
  auto held = std::make_unique<db::Lease>(std::move(*lease));
  // Deferred: the write lock is taken by the first statement below.
  auto transaction = db::Transaction::begin(held->connection(), db::BeginMode::Deferred);
  if (!transaction) return transaction.failure();
  Write write(std::move(*turn), std::move(held), std::move(*transaction));
  for (const char* sql : {"UPDATE sync_sets SET open = 0 WHERE open = 1",
                          "INSERT INTO sync_sets DEFAULT VALUES"})
    if (auto status = write.connection().exec(sql); !status) return status.failure();
  return write;
}

lib::Status commit_write(Write write, app_state::SyncWake& wake) {
  // A write that captured no change of a shared table (every write of a
  // company that is not shared) leaves no change set behind.
  for (const char* sql :
       {"DELETE FROM sync_sets WHERE open = 1 AND NOT EXISTS "
        "(SELECT 1 FROM sync_outbox WHERE set_id = sync_sets.id)",
        "UPDATE sync_sets SET open = 0 WHERE open = 1"})
    if (auto status = write.connection().exec(sql); !status) return status.failure();
  if (auto status = write.transaction_.commit(); !status) return status.failure();
  wake.notify();
  return {};
}

lib::Result<std::int64_t> new_id(Write& write, std::string_view table) {
  return syncing::new_id(write.connection(), table);
}

lib::Result<std::int64_t> new_ids(Write& write, std::string_view table, std::int64_t count) {
  return syncing::new_ids(write.connection(), table, count);
}

lib::Result<std::int64_t> kept_or_new_id(Write& write, std::string_view table, std::vector<std::int64_t>& reusable,
                                         std::optional<std::int64_t> wanted) {
  auto kept = wanted ? std::find(reusable.begin(), reusable.end(), *wanted) : reusable.end();
  if (kept == reusable.end()) return new_id(write, table);
  const std::int64_t id = *kept;
  reusable.erase(kept);
  return id;
}

lib::Result<nlohmann::ordered_json> gated_write(
    app_state::AppState& app, const std::function<lib::Result<nlohmann::ordered_json>(Write&)>& body) {
  auto pool = write_pool(app);
  if (!pool) return pool.failure();
  return in_write(app.sync_wake, *pool, body);
}

// A run long enough for any import, short enough that a mistaken count
// can't use up a computer's id range.
constexpr std::int64_t kMostRowIdsAtOnce = 100'000;

lib::Result<nlohmann::ordered_json> new_row_id(app_state::AppState& app, const lib::Args& args) {
  auto pool = write_pool(app);
  if (!pool) return pool.failure();
  auto turn = pool->writer_turn();
  if (!turn) return turn.failure();
  const std::int64_t count = args.optional_integer("count").value_or(1);
  if (count < 1 || count > kMostRowIdsAtOnce)
    return lib::fail("Ask for between 1 and 100,000 new IDs at once.");
  auto lease = pool->acquire();
  if (!lease) return lease.failure();
  auto id = syncing::new_ids(lease->connection(), args.text("table"), count);
  if (!id) return id.failure();
  return nlohmann::ordered_json(*id);
}

}  // namespace writes
