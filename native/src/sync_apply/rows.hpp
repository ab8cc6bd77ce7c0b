#pragma once
// The SQL layer of change application: every change of a shared table
// becomes a delete by primary key or an insert-or-update by primary key.
// Table and column names come from the registry and the file's own schema
// (through TableInfo) and are written as quoted identifiers; every value of a
// change is bound, never written into the SQL text.
#include <optional>
#include <string>
#include <vector>

#include "db/connection.hpp"
#include "lib/result.hpp"
#include "sync_apply/context.hpp"

namespace sync_apply {

// "name" with every double quote inside doubled.
std::string quote_ident(std::string_view name);
// "a" IS ? AND "b" IS ?
std::string key_where(const std::vector<std::string>& columns);
// "x" = excluded."x", … for the written columns that are not key columns.
std::string excluded_assignments(const std::vector<std::string>& written, const std::vector<std::string>& keys);
// 'name', "name", … : the argument list of json_object() for these columns.
std::string json_object_arguments(const std::vector<std::string>& columns);

// Binds a change's value as the statement's next parameter through the one
// JSON-to-SQL mapping the company store's batch writes use too.
lib::Status bind_value(db::Statement& statement, const Json& value);

// JSON equality as the format means it: same type and value, an integer never
// equal to a real, arrays element by element, objects member by member.
bool json_equal(const Json& a, const Json& b);

// One JSON value that must be an object (white space around it allowed).
std::optional<Json> parse_row_values(std::string_view text);

// Deletes the row with this key; a row that isn't there is no error.
lib::Status delete_row(db::Connection& connection, ApplyContext& context, const std::string& table,
                       const Json& key);
// Inserts the row, or overwrites the named non-key columns of the stored row
// with the same key. Other unique rules are not covered: their clash fails
// with the database's "UNIQUE constraint failed: …".
lib::Status upsert_row(db::Connection& connection, ApplyContext& context, const std::string& table,
                       const Json& values);

// The row with this key as a values object, or none when it isn't stored.
lib::Result<std::optional<Json>> read_row(db::Connection& connection, ApplyContext& context,
                                          const std::string& table, const Json& key);

// The keys of the shared rows whose single-column reference points to this
// row (by index on the referencing column): what a delete of the row
// cascades to or clears. Each as (table, key array).
lib::Result<std::vector<std::pair<std::string, Json>>> rows_pointing_to(db::Connection& connection,
                                                                        ApplyContext& context,
                                                                        const std::string& table, const Json& key);

struct BrokenReference {
  std::string table;
  std::int64_t row_id = 0;
  std::string parent;
};

// The first row of the whole file that points to a row that isn't there.
// References into tables kept on each computer only are not counted.
lib::Result<std::optional<BrokenReference>> first_broken_reference(db::Connection& connection);
// The same around the rows written since `mark` (ApplyContext::written_mark)
// only: each written row's own references, and, for a row that is gone, the
// rows still pointing to it, every one looked up by index. The cost follows
// the rows the set wrote, not the size of the file.
lib::Result<std::optional<BrokenReference>> first_broken_reference_near(db::Connection& connection,
                                                                        ApplyContext& context, std::size_t mark);

}  // namespace sync_apply
