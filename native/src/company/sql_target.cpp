#include "company/sql_target.hpp"

#include "db/fence.hpp"

namespace company {

namespace {

// The fence refuses temporary tables, views and triggers; should one still be
// there, the connection is closed rather than lent to a command that would
// read or write through it.
void give_back_as_taken(db::Lease& lease) {
  if (!db::holds_no_temporary_objects(lease.connection())) lease.discard();
}

class PoolTarget : public app_state::SqlTarget {
 public:
  explicit PoolTarget(db::Pool pool) : pool_(std::move(pool)) {}

  lib::Result<nlohmann::ordered_json> select(const std::string& query, const nlohmann::ordered_json& values,
                                             Clock::time_point stop_at) override {
    auto lease = pool_.acquire();
    if (!lease) return lease.failure();
    // A long read makes way for the pool's writers waiting for it to end.
    const auto writers = pool_.writer_waits();
    auto rows = db::fenced_select(lease->connection(), query, values, stop_at, writers.get());
    give_back_as_taken(*lease);
    if (!rows) return db::without_busy_text(rows.failure());
    return rows;
  }

  lib::Result<nlohmann::ordered_json> execute(const std::string& query, const nlohmann::ordered_json& values,
                                              Clock::time_point stop_at) override {
    // The page's writes take their turn with the back end's own writers.
    auto turn = pool_.writer_turn();
    if (!turn) return turn.failure();
    auto lease = pool_.acquire();
    if (!lease) return lease.failure();
    auto done = db::fenced_execute(lease->connection(), query, values, stop_at);
    give_back_as_taken(*lease);
    if (!done) return db::without_busy_text(done.failure());
    return done;
  }

 private:
  db::Pool pool_;
};

}  // namespace

std::shared_ptr<app_state::SqlTarget> pool_target(db::Pool pool) { return std::make_shared<PoolTarget>(std::move(pool)); }

}  // namespace company
