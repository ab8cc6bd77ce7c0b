#pragma once
// The real account server (wendrosil-server processes) as the sync tests'
// server: accounts signed up and signed in over HTTPS as the app does it,
// and a throwaway PostgreSQL cluster for several processes to share.
#include <string>

#include "testing/account_server_process.hpp"
#include "testing/sync_computer.hpp"

namespace testing_support {

// Signs an account up on first use (its address confirmed with the code from
// the server's outbox), then hands out a new sign-in token each time; the
// public key goes up through "/api/me/keys".
SyncServerLink real_server_link(const AccountServerProcess& server);

// A PostgreSQL cluster of this test process (the server tests' script: a
// fresh folder, a Unix socket only), started on first use and stopped when
// the process ends. Throws when PostgreSQL isn't installed or won't start.
class TestPostgres {
 public:
  static TestPostgres& shared();
  ~TestPostgres();
  // A new empty database; its address for --database.
  std::string new_database();
  // Every row of a database as text (pg_dump), to look for what mustn't be
  // there.
  std::string dump(const std::string& database_url) const;

 private:
  TestPostgres();
  std::string folder_;
  int databases_ = 0;
};

}  // namespace testing_support
