/*
 * Runs a PostgreSQL cluster through a shell script and hands out databases in it. The first call
 * of shared starts the cluster, and the folder the script prints serves both as the socket's place
 * in each address and as the handle for stopping it.
 */
#include "testing/postgres_cluster.hpp"

#include <unistd.h>

#include <memory>
#include <mutex>
#include <stdexcept>

#include "store/connection.hpp"
#include "testing/processes.hpp"
#include "testing/server_paths.hpp"

namespace server_testing {

namespace {
std::string cluster_script() { return server_source_dir() + "/testing/postgres-cluster.sh"; }
}  // namespace

PostgresCluster& PostgresCluster::shared() {
  // Destroyed when the process exits, which stops the cluster.
  static PostgresCluster cluster;
  return cluster;
}

PostgresCluster::PostgresCluster() {
  const ProgramOutput started = run_program({"/bin/bash", cluster_script(), "start", std::to_string(::getpid())});
  folder_ = started.out;
  while (!folder_.empty() && (folder_.back() == '\n' || folder_.back() == '\r')) folder_.pop_back();
  if (started.status != 0 || folder_.empty()) throw std::runtime_error("couldn't start a PostgreSQL cluster");
}

PostgresCluster::~PostgresCluster() { run_program({"/bin/bash", cluster_script(), "stop", folder_}); }

std::string PostgresCluster::url(const std::string& database) const {
  // The host part stays empty because libpq takes a host parameter that is a folder as the place
  // of the Unix socket.
  return "postgresql:///" + database + "?host=" + folder_ + "&user=postgres";
}

std::string PostgresCluster::new_database() {
  // Guards the counter, so tests on several threads get different names: test_1, then test_2.
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  const std::string name = "test_" + std::to_string(++databases_);
  auto connection = store::open_postgres(url("postgres"));
  connection->run_script("CREATE DATABASE " + name);
  return url(name);
}

}  // namespace server_testing
