#pragma once
// The capture triggers: SQL triggers inside a company file that record every
// change to a shared table in "sync_outbox", under the change set the write
// path holds open, so every writer (back-end commands, the page's own SQL,
// batches, replays) is covered alike. On a computer whose number is not 0 the
// same installer keeps an id guard on every table that takes ids, so no row
// with another computer's id is made here.
#include <string>
#include <vector>

#include "db/connection.hpp"
#include "db/pool.hpp"
#include "lib/result.hpp"

namespace syncing {

struct NamedTrigger {
  std::string name;
  std::string sql;  // the CREATE TRIGGER statement, as SQLite keeps it
};

// The triggers a company file should hold, in the order they are created: for
// each shared table in registry order, its id guard (computer not 0, table
// takes ids), then, when capture is on, its insert, update and delete
// triggers. Fails when a shared table is missing from the file.
lib::Result<std::vector<NamedTrigger>> wanted_sync_triggers(db::Connection& connection);

// Brings the file's triggers whose names begin "sync_" in line with the
// registry, "sync_state".capture and this computer's number: drops those not
// wanted or whose text differs, creates those missing. When nothing differs it
// only reads. On failure the file keeps the triggers it had. Called after the
// migrations at every open, and on a saved copy once its capture is off.
lib::Status install_capture_triggers(db::Connection& connection);
lib::Status install_capture_triggers(const db::Pool& pool);

}  // namespace syncing
