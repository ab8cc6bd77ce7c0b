/*
 * Turns shared rows, held as JSON, into SQL that writes, deletes and reads them, and finds
 * references left pointing nowhere. Table columns, keys and references come from the context, and
 * a row's key is a JSON array in the order of the table's key columns. delete_row and upsert_row
 * note each row they touch in the context, and first_broken_reference_near later checks just the
 * rows noted from a given mark on. A write that bypasses these two and isn't noted is therefore
 * missed by that check, though first_broken_reference, which goes through the whole database,
 * would find it.
 */
#include "sync_apply/rows.hpp"

#include <set>
#include <unordered_set>

#include "sync/tables.hpp"

namespace sync_apply {

// Quotes inside the name are doubled, so a"b becomes "a""b" and can't end the identifier early.
// Names can't be bound as parameters, so they have to be quoted into the text.
std::string quote_ident(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// Uses IS rather than =, because = is never true for null and a key part that is null would match
// no row. Columns a and b give "a" IS ? AND "b" IS ?, to be bound in that order.
std::string key_where(const std::vector<std::string>& columns) {
  std::string out;
  for (const auto& column : columns) {
    if (!out.empty()) out += " AND ";
    out += quote_ident(column) + " IS ?";
  }
  return out;
}

// In an upsert, excluded stands for the row that was to be inserted. Key columns are left out
// since they are what matched; if nothing else was written the result is empty, which upsert_row
// turns into DO NOTHING.
std::string excluded_assignments(const std::vector<std::string>& written, const std::vector<std::string>& keys) {
  std::string out;
  for (const auto& column : written) {
    if (std::find(keys.begin(), keys.end(), column) != keys.end()) continue;
    if (!out.empty()) out += ", ";
    out += quote_ident(column) + " = excluded." + quote_ident(column);
  }
  return out;
}

std::string json_object_arguments(const std::vector<std::string>& columns) {
  std::string out;
  for (const auto& column : columns) {
    if (!out.empty()) out += ", ";
    out += "'";
    // The name appears twice with different quoting: as a string literal for the JSON key, where
    // apostrophes are doubled, and as an identifier for the column. The column name gives 'name',
    // "name".
    for (char c : column) out += c == '\'' ? std::string("''") : std::string(1, c);
    out += "', " + quote_ident(column);
  }
  return out;
}

lib::Status bind_value(db::Statement& statement, const Json& value) {
  return statement.bind_json(nlohmann::ordered_json(value));
}

// Stricter than the library's own ==, which takes 1 and 1.0 as equal: here an integer equals only
// an integer. Arrays and objects are walked by hand so that the same rule holds at each depth.
bool json_equal(const Json& a, const Json& b) {
  const bool a_integer = a.is_number_integer(), b_integer = b.is_number_integer();
  if (a_integer || b_integer) {
    if (!(a_integer && b_integer)) return false;
    // The library keeps signed and unsigned integers apart, so one number can arrive as either.
    // Signed 5 equals unsigned 5, but the sign is tested first because -1 cast to unsigned would
    // equal 18446744073709551615.
    if (a.is_number_unsigned() != b.is_number_unsigned()) {
      const Json& unsigned_one = a.is_number_unsigned() ? a : b;
      const Json& signed_one = a.is_number_unsigned() ? b : a;
      return signed_one.get<std::int64_t>() >= 0 &&
             unsigned_one.get<std::uint64_t>() == static_cast<std::uint64_t>(signed_one.get<std::int64_t>());
    }
    return a == b;
  }
  if (a.type() != b.type()) return false;
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!json_equal(a[i], b[i])) return false;
    return true;
  }
  if (a.is_object()) {
    // With equal sizes, finding each key of one in the other proves the key sets are the same, so
    // the order of the keys doesn't matter.
    if (a.size() != b.size()) return false;
    for (auto it = a.begin(); it != a.end(); ++it) {
      auto other = b.find(it.key());
      if (other == b.end() || !json_equal(*it, *other)) return false;
    }
    return true;
  }
  return a == b;
}

std::optional<Json> parse_row_values(std::string_view text) {
  // The false argument makes bad text come back as a discarded value instead of an exception.
  // Valid JSON that isn't an object is refused as well, since callers look up columns by name.
  Json value = Json::parse(text.begin(), text.end(), nullptr, false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  return value;
}

// The key's parts must be in the order of the table's key columns, as they are bound one after
// another to the marks from key_where. A key that matches no row deletes nothing and is still
// noted.
lib::Status delete_row(db::Connection& connection, ApplyContext& context, const std::string& table,
                       const Json& key) {
  const TableInfo* info = context.table(table);
  if (!info) return lib::fail("A change to " + table + " isn't something this version of Wendrosil shares.");
  auto statement =
      context.statement(connection, "DELETE FROM " + quote_ident(table) + " WHERE " + key_where(info->key_columns));
  if (!statement) return statement.failure();
  if (key.is_array())
    for (const Json& part : key) (void)bind_value(**statement, part);
  // Noted before the statement runs, so the list can also hold a row whose write failed. The later
  // check looks up what is really stored and doesn't rely on the list for that.
  context.note_written(table, key);
  return (*statement)->run();
}

// Inserts the row or updates the one with the same key. Columns absent from the values aren't
// named in the statement, so an existing row keeps what it has there and a new row gets the
// column's default.
lib::Status upsert_row(db::Connection& connection, ApplyContext& context, const std::string& table,
                       const Json& values) {
  const TableInfo* info = context.table(table);
  if (!info) return lib::fail("A change to " + table + " isn't something this version of Wendrosil shares.");
  std::vector<std::string> written;
  // Goes by the table's columns and not the values' own, so names the table doesn't have are
  // ignored. It also fixes one order for the names, the marks and the binding below.
  for (const auto& column : info->columns)
    if (values.contains(column)) written.push_back(column);
  std::string names, marks, keys;
  for (const auto& column : written) {
    names += (names.empty() ? "" : ", ") + quote_ident(column);
    marks += marks.empty() ? "?" : ", ?";
  }
  for (const auto& column : info->key_columns) keys += (keys.empty() ? "" : ", ") + quote_ident(column);
  const std::string assignments = excluded_assignments(written, info->key_columns);
  // With key id and values for id and name this ends in ON CONFLICT ("id") DO UPDATE SET "name" =
  // excluded."name"; with id alone it ends in DO NOTHING.
  const std::string sql = "INSERT INTO " + quote_ident(table) + " (" + names + ") VALUES (" + marks +
                          ") ON CONFLICT (" + keys + ") DO " +
                          (assignments.empty() ? std::string("NOTHING") : "UPDATE SET " + assignments);
  auto statement = context.statement(connection, sql);
  if (!statement) return statement.failure();
  for (const auto& column : written) (void)bind_value(**statement, values.at(column));
  Json key = Json::array();
  // A key column missing from the values is noted as null, so that the key keeps its full length
  // and each part its position.
  for (const auto& column : info->key_columns) key.push_back(values.contains(column) ? values.at(column) : Json());
  context.note_written(table, std::move(key));
  return (*statement)->run();
}

// An empty answer stands for an unknown table, a row that isn't there, or text that doesn't parse
// as an object; a failure means the database refused the query.
lib::Result<std::optional<Json>> read_row(db::Connection& connection, ApplyContext& context,
                                          const std::string& table, const Json& key) {
  const TableInfo* info = context.table(table);
  if (!info || info->columns.empty()) return std::optional<Json>();
  auto statement = context.statement(connection, "SELECT json_object(" + json_object_arguments(info->columns) +
                                                     ") FROM " + quote_ident(table) + " WHERE " +
                                                     key_where(info->key_columns));
  if (!statement) return statement.failure();
  if (key.is_array())
    for (const Json& part : key) (void)bind_value(**statement, part);
  auto row = (*statement)->step();
  if (!row) return row.failure();
  if (!*row) return std::optional<Json>();
  auto values = parse_row_values((*statement)->column_text(0));
  (*statement)->reset();
  return values;
}

namespace {

// Steps on past exempt rows until it meets a real break or the end, so the first row of the check
// alone doesn't decide. Each row must give table, rowid and parent in that order.
lib::Result<std::optional<BrokenReference>> first_shared_violation(db::Statement& statement) {
  for (;;) {
    auto row = statement.step();
    if (!row) return row.failure();
    if (!*row) return std::optional<BrokenReference>();
    BrokenReference broken{statement.column_text(0), statement.column_int64(1), statement.column_text(2)};
    // A shared row pointing into a table kept on each computer only (a bank
    // feed account's login) never resolves on the others: not a break.
    if (syncing::find_shared_table(broken.table) && !syncing::find_shared_table(broken.parent)) continue;
    return std::optional<BrokenReference>(std::move(broken));
  }
}

}  // namespace

// Checks every table, so its cost grows with the whole database; first_broken_reference_near is
// the narrower way when the written rows are known.
lib::Result<std::optional<BrokenReference>> first_broken_reference(db::Connection& connection) {
  auto statement = connection.prepare("SELECT \"table\", rowid, parent FROM pragma_foreign_key_check");
  if (!statement) return statement.failure();
  return first_shared_violation(*statement);
}

namespace {

// The argument limits SQLite's check to references held by this table's rows. Rows elsewhere that
// point into it aren't looked at.
lib::Result<std::optional<BrokenReference>> broken_in_table(db::Connection& connection, const std::string& table) {
  auto statement = connection.prepare("SELECT \"table\", rowid, parent FROM pragma_foreign_key_check(?)");
  if (!statement) return statement.failure();
  (void)statement->bind_text(1, table);
  return first_shared_violation(*statement);
}

// The first row the statement answers, as a break of `table` towards `parent`.
lib::Result<std::optional<BrokenReference>> first_row_as_break(db::Statement& statement, const std::string& table,
                                                               const std::string& parent) {
  auto row = statement.step();
  if (!row) return row.failure();
  std::optional<BrokenReference> broken;
  if (*row) broken = BrokenReference{table, statement.column_int64(0), parent};
  // One row is enough, so the statement is reset rather than run to its end; otherwise it would
  // keep its read open.
  statement.reset();
  return broken;
}

void bind_key(db::Statement& statement, const Json& key) {
  for (const Json& part : key) (void)bind_value(statement, part);
}

// What one written row's own references point to, each looked up by the
// parent's key or unique index.
lib::Result<std::optional<BrokenReference>> broken_from_row(db::Connection& connection, ApplyContext& context,
                                                            const WrittenRow& row, const TableInfo& info) {
  for (const auto& reference : info.foreign_keys) {
    // With no single parent column there is nothing to compare with. Tables marked as having a
    // composite reference are checked whole by first_broken_reference_near instead.
    if (reference.parent_column.empty()) continue;
    const std::string column = "c." + quote_ident(reference.column);
    std::string where;
    for (const auto& key : info.key_columns) where += (where.empty() ? "" : " AND ") + ("c." + quote_ident(key)) + " IS ?";
    // Answers the row only if its reference is set and no parent matches. The null test is needed
    // because NOT EXISTS would also be true for an empty reference, which SQLite allows.
    auto statement = context.statement(
        connection, "SELECT c.rowid FROM " + quote_ident(row.table) + " AS c WHERE " + where + " AND " + column +
                        " IS NOT NULL AND NOT EXISTS (SELECT 1 FROM " + quote_ident(reference.parent) + " AS p WHERE p." +
                        quote_ident(reference.parent_column) + " = " + column + ")");
    if (!statement) return statement.failure();
    bind_key(**statement, row.key);
    auto broken = first_row_as_break(**statement, row.table, reference.parent);
    // Ends the search both on a failure and on a break found; only a clear answer moves on to the
    // next reference.
    if (!broken || *broken) return broken;
  }
  return std::optional<BrokenReference>();
}

// Rows of other tables still pointing to a row that is gone, looked up
// through the index on their referencing column.
lib::Result<std::optional<BrokenReference>> broken_towards_row(db::Connection& connection, ApplyContext& context,
                                                               const WrittenRow& row, const TableInfo& info,
                                                               std::set<std::string>& whole_tables) {
  for (const auto& child : info.referenced_by) {
    const TableInfo* child_info = context.table(child);
    if (!child_info) continue;
    for (const auto& reference : child_info->foreign_keys) {
      if (reference.parent != row.table) continue;
      // The position of the parent column among the key columns is also its position in row.key.
      // For key column id and the gone row [7], the child's referencing column is searched for 7.
      const auto at = std::find(info.key_columns.begin(), info.key_columns.end(), reference.parent_column);
      if (at == info.key_columns.end()) {
        // Pointing to a column other than the key: the key alone can't find
        // the rows, so that table is checked whole (once).
        whole_tables.insert(child);
        continue;
      }
      auto statement = context.statement(connection, "SELECT rowid FROM " + quote_ident(child) + " WHERE " +
                                                         quote_ident(reference.column) + " = ? LIMIT 1");
      if (!statement) return statement.failure();
      (void)bind_value(**statement, row.key[static_cast<std::size_t>(at - info.key_columns.begin())]);
      auto broken = first_row_as_break(**statement, child, row.table);
      if (!broken || *broken) return broken;
    }
    // Lookups by one column can't settle a reference made of several, so the child table is left
    // to the whole check.
    if (child_info->has_composite_reference) whole_tables.insert(child);
  }
  return std::optional<BrokenReference>();
}

// The list of written rows doesn't say whether a row was saved or deleted, and one row may have
// been both, so only a look at the table tells which check it needs.
lib::Result<bool> row_exists(db::Connection& connection, ApplyContext& context, const WrittenRow& row,
                             const TableInfo& info) {
  auto statement = context.statement(
      connection, "SELECT 1 FROM " + quote_ident(row.table) + " WHERE " + key_where(info.key_columns));
  if (!statement) return statement.failure();
  bind_key(**statement, row.key);
  auto found = (*statement)->step();
  if (!found) return found.failure();
  (*statement)->reset();
  return *found;
}

}  // namespace

// Gives each child table with the child's key as an array in key column order, the form delete_row
// and read_row take. A child that points to the row through two columns is listed twice, and an
// unknown table or a key of the wrong length gives an empty list.
lib::Result<std::vector<std::pair<std::string, Json>>> rows_pointing_to(db::Connection& connection,
                                                                        ApplyContext& context,
                                                                        const std::string& table, const Json& key) {
  std::vector<std::pair<std::string, Json>> found;
  const TableInfo* info = context.table(table);
  if (!info || !key.is_array() || key.size() != info->key_columns.size()) return found;
  for (const auto& child : info->referenced_by) {
    const TableInfo* child_info = context.table(child);
    if (!child_info || child_info->key_columns.empty()) continue;
    std::string child_key;
    for (const auto& column : child_info->key_columns)
      child_key += (child_key.empty() ? "" : ", ") + quote_ident(column);
    for (const auto& reference : child_info->foreign_keys) {
      if (reference.parent != table) continue;
      const auto at = std::find(info->key_columns.begin(), info->key_columns.end(), reference.parent_column);
      // The key holds no value for a parent column outside it, so such a reference is left out of
      // the list.
      if (at == info->key_columns.end()) continue;
      auto statement = context.statement(connection, "SELECT json_array(" + child_key + ") FROM " +
                                                         quote_ident(child) + " WHERE " +
                                                         quote_ident(reference.column) + " = ?");
      if (!statement) return statement.failure();
      (void)bind_value(**statement, key[static_cast<std::size_t>(at - info->key_columns.begin())]);
      for (;;) {
        auto row = (*statement)->step();
        if (!row) return row.failure();
        if (!*row) break;
        Json child_row_key = Json::parse((*statement)->column_text(0), nullptr, false);
        if (!child_row_key.is_discarded()) found.emplace_back(child, std::move(child_row_key));
      }
    }
  }
  return found;
}

// The mark is a position in context.written(): rows noted before it are skipped, so a caller can
// check just what was written since. References are judged as they stand now, so call it once the
// writes that belong together are done.
lib::Result<std::optional<BrokenReference>> first_broken_reference_near(db::Connection& connection,
                                                                        ApplyContext& context, std::size_t mark) {
  std::unordered_set<std::string> seen;
  std::set<std::string> whole_tables;
  const auto& written = context.written();
  for (std::size_t i = mark; i < written.size(); ++i) {
    const WrittenRow& row = written[i];
    const TableInfo* info = context.table(row.table);
    // The helpers bind and index the key by position, so a key that isn't an array of the right
    // length is passed over.
    if (!info || !row.key.is_array() || row.key.size() != info->key_columns.size() || info->key_columns.empty())
      continue;
    // A row written several times needs one look, since only its present state counts. Table and
    // key text form the mark of identity, so payees with [7] is checked once and employees with
    // [7] separately.
    if (!seen.insert(row.table + '\n' + row.key.dump()).second) continue;
    auto exists = row_exists(connection, context, row, *info);
    if (!exists) return exists.failure();
    // A row that is there is checked for what it points to, and a row that is gone for what still
    // points to it.
    auto broken = *exists ? broken_from_row(connection, context, row, *info)
                          : broken_towards_row(connection, context, row, *info, whole_tables);
    if (!broken || *broken) return broken;
    if (info->has_composite_reference) whole_tables.insert(row.table);
  }
  // Left to the end and kept in a set, so that a table is checked whole at most once however many
  // rows asked for it, and not at all if a single lookup has already found a break.
  for (const auto& table : whole_tables) {
    auto broken = broken_in_table(connection, table);
    if (!broken || *broken) return broken;
  }
  return std::optional<BrokenReference>();
}

}  // namespace sync_apply
