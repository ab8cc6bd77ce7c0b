/*
 * Brings a named family of SQLite tables, views, triggers and indexes up to date when a database
 * is opened. The family's names in the schema and its version mark are compared with what the
 * program expects; if both match, nothing is written. Otherwise every object of the family is
 * dropped and made again in one transaction, so stored rows are not carried over.
 */
#include "report_sums/derived_tables.hpp"

#include "db/transaction.hpp"

namespace report_sums {

namespace {

// The objects of the name, from sqlite_master.
std::string objects_where(const std::string& name) {
  // The escaped underscore is literal, since a bare one in LIKE matches any character: 'x\_%'
  // takes x_lines but not xylines.
  return " WHERE (name = '" + name + "' OR name LIKE '" + name + "\\_%' ESCAPE '\\')" +
         " AND type IN ('trigger', 'view', 'table', 'index')";
}

lib::Result<bool> is_current(db::Connection& connection, const DerivedTables& tables) {
  auto objects = connection.query_value("SELECT COALESCE(group_concat(name, ','), '') FROM (SELECT name FROM sqlite_master" +
                                        objects_where(tables.name) + " ORDER BY name)");
  if (!objects) return objects.failure();
  // One missing or extra name makes the lists differ, so the expected list must be in name order.
  // Returning here also avoids querying a version table that may not exist.
  if (!objects->is_string() || objects->get<std::string>() != tables.objects) return false;
  // MAX over an empty table yields one NULL row, which counts as not current.
  auto version = connection.query_value("SELECT MAX(version) FROM " + tables.name + "_version");
  if (!version) return version.failure();
  return version->is_number_integer() && version->get<std::int64_t>() == tables.version;
}

// Drops whatever an earlier version made, by name, so a rename leaves nothing
// behind, then makes everything afresh.
lib::Status rebuild(db::Connection& connection, const DerivedTables& tables) {
  std::string drops;
  {
    auto objects = connection.prepare("SELECT type, name FROM sqlite_master" + objects_where(tables.name));
    if (!objects) return objects.failure();
    for (;;) {
      auto row = objects->step();
      if (!row) return row.failure();
      if (!*row) break;
      // Dropping a table takes its indexes and triggers along, so a later drop may find its object
      // already gone.
      drops += "DROP " + objects->column_text(0) + " IF EXISTS \"" + objects->column_text(1) + "\";";
    }
  }
  if (auto status = connection.exec(drops); !status) return status;
  return connection.exec(tables.make_sql + "INSERT INTO " + tables.name + "_version (version) VALUES (" +
                         std::to_string(tables.version) + ");");
}

}  // namespace

lib::Status install_derived_tables(db::Connection& connection, const DerivedTables& tables) {
  auto current = is_current(connection, tables);
  if (!current) return current.failure();
  if (*current) return {};
  auto transaction = db::Transaction::begin(connection, db::BeginMode::Immediate);
  if (!transaction) return transaction.failure();
  if (auto status = rebuild(connection, tables); !status) return status;
  return transaction->commit();
}

lib::Status install_derived_tables(const db::Pool& pool, const DerivedTables& tables) {
  auto lease = pool.acquire();
  if (!lease) return lease.failure();
  return install_derived_tables(lease->connection(), tables);
}

}  // namespace report_sums
