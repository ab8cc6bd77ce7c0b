#include "sync/ids.hpp"

#include <string>

#include "sync/tables.hpp"

namespace syncing {

namespace {

// The candidate is one more than the highest id already in the table within
// this computer's range (rows may arrive with literal ids, or from a
// snapshot); the stored counter moves to the larger of its own successor and
// that candidate, so an id is never handed out twice, even after its row was
// deleted. For a run of ?4 ids the counter moves on by the whole run and
// lands on its last id.
std::string next_ids_sql(std::string_view table) {
  return "INSERT INTO sync_ids (table_name, last_id)\n"
         "         VALUES (?1, (SELECT COALESCE(MAX(id), ?2 - 1) FROM \"" +
         std::string(table) +
         "\" WHERE id BETWEEN ?2 AND ?3) + ?4)\n"
         "         ON CONFLICT (table_name) DO UPDATE SET last_id = MAX(last_id + ?4, "
         "excluded.last_id)\n"
         "         RETURNING last_id";
}

}  // namespace

lib::Result<std::int64_t> device_number(db::Connection& connection) {
  auto number = connection.query_value("SELECT number FROM sync_device WHERE id = 1");
  if (!number) return number.failure();
  if (!number->is_number_integer())
    return lib::fail("This company file doesn't say which computer this is.");
  return number->get<std::int64_t>();
}

lib::Result<std::int64_t> new_id(db::Connection& executor, std::string_view table) {
  return new_ids(executor, table, 1);
}

lib::Result<std::int64_t> new_ids(db::Connection& executor, std::string_view table, std::int64_t count) {
  const SharedTable* entry = find_shared_table(table);
  if (!entry || !entry->ids)
    return lib::fail("New " + std::string(table) + " rows don't take IDs from sync::new_id.");

  auto computer = device_number(executor);
  if (!computer) return computer.failure();
  const IdRange range = id_range(*computer);

  auto statement = executor.prepare(next_ids_sql(table));
  if (!statement) return statement.failure();
  if (auto status = statement->bind_text(1, table); !status) return status.failure();
  if (auto status = statement->bind_int64(2, range.first); !status) return status.failure();
  if (auto status = statement->bind_int64(3, range.last); !status) return status.failure();
  if (auto status = statement->bind_int64(4, count); !status) return status.failure();
  auto row = statement->step();
  if (!row) return row.failure();
  if (!*row) return lib::fail("The new ID for " + std::string(table) + " wasn't returned.");
  const std::int64_t last = statement->column_int64(0);
  // The upsert is complete only once the statement has run to its end.
  if (auto done = statement->run(); !done) return done.failure();

  if (last > range.last)
    return lib::fail("This computer has used up its IDs for " + std::string(table) + ".");
  return last - count + 1;
}

}  // namespace syncing
