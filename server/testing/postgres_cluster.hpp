#pragma once
// A PostgreSQL cluster of the test process's own, started on first use by
// postgres-cluster.sh (initdb and pg_ctl as the postgres user, in a fresh
// folder, on a Unix socket only) and stopped and removed when the process
// ends. Each test takes a fresh database in it.
#include <string>

namespace server_testing {

class PostgresCluster {
 public:
  // The process's cluster; throws when it can't be started.
  static PostgresCluster& shared();
  ~PostgresCluster();

  // The address of `database` in the cluster.
  std::string url(const std::string& database) const;
  // A new empty database; its address.
  std::string new_database();

 private:
  PostgresCluster();
  std::string folder_;
  int databases_ = 0;
};

}  // namespace server_testing
