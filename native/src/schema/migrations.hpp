#pragma once
// The company file's schema: the numbered scripts and the shared-table
// registry (native/migrations/), compiled into the program. Company runs the
// scripts; sync and sync_apply read the registry.
#include <cstdint>
#include <string_view>
#include <vector>

namespace schema {

struct SchemaMigration {
  std::string_view description;
  std::int64_t version;
  std::string_view sql;
};

// Versions 1..N in order; the last version is the schema number of the program.
const std::vector<SchemaMigration>& migrations();

// The embedded shared-table registry ("sync-tables.json").
std::string_view sync_tables_json();

}  // namespace schema
