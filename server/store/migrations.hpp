#pragma once
// The database's shape, built up by numbered migrations. Each migration is
// written once per database with the same meaning (SQLite's INTEGER is
// PostgreSQL's BIGINT, an INTEGER PRIMARY KEY an identity column).
#include "store/connection.hpp"

namespace store {

// Brings the database up to the newest migration, each in the same
// transaction as its record in schema_version. Several processes starting at
// once on one PostgreSQL take turns. Throws StoreError when the database was
// made by a newer server than this one.
void migrate(Connection& connection);

// The number of the newest migration this server knows.
int latest_migration();

}  // namespace store
