#include "company/sql_target.hpp"

#include "db/fence.hpp"

namespace company {

namespace {

class PoolTarget : public shell::SqlTarget {
 public:
  explicit PoolTarget(db::Pool pool) : pool_(std::move(pool)) {}

  lib::Result<nlohmann::ordered_json> select(const std::string& query, const nlohmann::ordered_json& values) override {
    auto lease = pool_.acquire();
    if (!lease) return lease.failure();
    return db::fenced_select(lease->connection(), query, values);
  }

  lib::Result<nlohmann::ordered_json> execute(const std::string& query, const nlohmann::ordered_json& values) override {
    auto lease = pool_.acquire();
    if (!lease) return lease.failure();
    return db::fenced_execute(lease->connection(), query, values);
  }

 private:
  db::Pool pool_;
};

}  // namespace

std::shared_ptr<shell::SqlTarget> pool_target(db::Pool pool) { return std::make_shared<PoolTarget>(std::move(pool)); }

}  // namespace company
