/*
 * Gives tests a readable name and a newly opened store for each backend. The caller owns the
 * store, and `folder` is used only for SQLite.
 */
#include "testing/backends.hpp"

#include "testing/postgres_cluster.hpp"

namespace server_testing {

std::string backend_name(const testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::sqlite ? "SQLite" : "PostgreSQL";
}

std::unique_ptr<store::Store> fresh_store(Backend backend, const std::filesystem::path& folder) {
  if (backend == Backend::sqlite) return store::Store::open_sqlite(folder / "server.db", 4);
  return store::Store::open_postgres(PostgresCluster::shared().new_database(), 4);
}

}  // namespace server_testing
