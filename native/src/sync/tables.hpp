#pragma once
// The shared-table registry ("sync-tables.json", compiled into the program):
// which tables of a company file are shared with the other computers of a
// shared company, and how each of them takes ids, belongs to a document and is
// saved. Read once, on first use; read-only afterwards, so any thread may use it
// without a lock.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.hpp"

namespace syncing {

struct SharedTable {
  // Columns that belong to this computer only: never captured or compared.
  std::vector<std::string> skip;
  // "table.column": the document a row belongs to; none means the row itself.
  std::optional<std::string> doc;
  // New rows take their id from new_id.
  bool ids = false;
  // A save rewrites all of a document's rows in this table at once.
  bool replaced = false;
};

// Ordered by the table name's bytes, so every walk over the shared tables (and
// every statement generated from one) comes out in the same order.
using SharedTables = std::map<std::string, SharedTable, std::less<>>;

// Reads a registry text; the reader's failure text when it breaks the rules
// (a missing or repeated key, a value of the wrong type).
lib::Result<SharedTables> read_sync_tables(std::string_view json_text);

// The program's registry. The embedded file is a part of the build, so a
// broken one stops the program at its first use.
const SharedTables& sync_tables();

// The entry of the table of exactly this name (case-sensitive), or null when
// the table is not shared.
const SharedTable* find_shared_table(std::string_view name);

}  // namespace syncing
