#pragma once
// Tables the program derives from the books and keeps current with triggers
// (the cash basis, the monthly split and stock sums): its own, local, never synced and
// never in the migration history. They are made when a company opens, and
// made afresh when the file lacks any of their objects, holds one an earlier
// version made, or carries another version mark.
#include <cstdint>
#include <string>

#include "db/connection.hpp"
#include "db/pool.hpp"
#include "lib/result.hpp"

namespace report_sums {

struct DerivedTables {
  // Every object is named `name` or `name`_<something>; the version mark is
  // kept in `name`_version.
  std::string name;
  // Every object's name, in name order, comma-separated.
  std::string objects;
  std::int64_t version = 0;
  // Makes every object (the version table among them) and fills the tables.
  std::string make_sql;
};

// In one transaction, when they aren't current: drops every object of the
// name, runs make_sql and records the version.
lib::Status install_derived_tables(db::Connection& connection, const DerivedTables& tables);
lib::Status install_derived_tables(const db::Pool& pool, const DerivedTables& tables);

}  // namespace report_sums
