/*
 * Generates the text of the sync triggers a company file should hold, compares it with what
 * sqlite_master has and, on a difference, replaces the whole set in one transaction.
 * wanted_sync_triggers walks the registry, reads each table's columns and passes them to TableSql,
 * whose SQL pieces capture_trigger puts together. The comparison is on exact text, so the
 * generated strings must come out the same on each run; changing even their spacing makes the next
 * install rewrite the triggers. The recording itself happens later, inside SQLite, when a table is
 * written.
 */
#include "sync/capture.hpp"

#include <algorithm>
#include <functional>
#include <tuple>

#include "db/transaction.hpp"
#include "sync/ids.hpp"
#include "sync/tables.hpp"

namespace syncing {

namespace {

struct Column {
  std::string name;
  std::int64_t pk;  // position in the primary key, 0 when not part of it
};

// The table's columns in declaration order (none when it doesn't exist).
lib::Result<std::vector<Column>> columns_of(db::Connection& connection, const std::string& table) {
  auto statement = connection.prepare("SELECT name, pk FROM pragma_table_info(?) ORDER BY cid");
  if (!statement) return statement.failure();
  if (auto status = statement->bind_text(1, table); !status) return status.failure();
  std::vector<Column> columns;
  for (;;) {
    auto row = statement->step();
    // Two levels: the result says whether the step worked, the value inside whether there was a
    // row.
    if (!row) return row.failure();
    if (!*row) break;
    columns.push_back({statement->column_text(0), statement->column_int64(1)});
  }
  return columns;
}

// An identifier in double quotes, with inner quotes doubled, so column names such as "key" can't
// be read as keywords.
std::string quoted_name(std::string_view name) {
  std::string text = "\"";
  for (char c : name) {
    if (c == '"') text += '"';
    text += c;
  }
  return text + "\"";
}

// A name inside a single-quoted SQL literal.
std::string literal(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += ", ";
    text += parts[i];
  }
  return text;
}

// The pieces of SQL the capture triggers of one table are made of; `row` is
// "NEW" or "OLD".
class TableSql {
 public:
  // Values keep the declaration order, while keys follow their position in the primary key, which
  // can differ from it.
  TableSql(std::string table, const SharedTable& entry, const std::vector<Column>& columns)
      : table_(std::move(table)), entry_(entry) {
    std::vector<Column> keys;
    for (const auto& column : columns) {
      // Tested before the skip list, so a skipped column can still be part of the key.
      if (column.pk > 0) keys.push_back(column);
      if (std::find(entry.skip.begin(), entry.skip.end(), column.name) == entry.skip.end())
        values_.push_back(column.name);
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Column& a, const Column& b) {
      return std::tie(a.pk, a.name) < std::tie(b.pk, b.name);
    });
    for (auto& key : keys) keys_.push_back(std::move(key.name));
  }

  // An array even for a single key, so row_key has one form throughout: [7] for a payee, two
  // entries for a bank line match.
  std::string key_array(std::string_view row) const {
    std::vector<std::string> parts;
    for (const auto& key : keys_) parts.push_back(std::string(row) + "." + quoted_name(key));
    return "json_array(" + joined(parts) + ")";
  }

  // Each column appears twice, as a quoted text for the JSON name and as an identifier for its
  // value: 'name', NEW."name".
  std::string values_object(std::string_view row) const {
    std::vector<std::string> parts;
    for (const auto& column : values_)
      parts.push_back("'" + literal(column) + "', " + std::string(row) + "." + quoted_name(column));
    return "json_object(" + joined(parts) + ")";
  }

  // A single key is appended plainly, giving payees:7. A composite key is appended as its JSON
  // array.
  std::string row_document(std::string_view row) const {
    const std::string prefix = "'" + literal(table_) + ":' || ";
    if (keys_.size() == 1) return prefix + std::string(row) + "." + quoted_name(keys_.front());
    return prefix + key_array(row);
  }

  // The document the row belongs to: "table:id" of its `doc` column when that
  // holds a value, otherwise the row itself.
  std::string document(std::string_view row) const {
    if (!entry_.doc) return row_document(row);
    // The entry has the form table.column: bank_lines.bank_line_id gives 'bank_lines:' ||
    // NEW."bank_line_id". Joining text to NULL gives NULL in SQL, and that is what lets COALESCE
    // fall back to the row itself.
    const auto dot = entry_.doc->find('.');
    const std::string doc_table = entry_.doc->substr(0, dot);
    const std::string doc_column = dot == std::string::npos ? "" : entry_.doc->substr(dot + 1);
    return "COALESCE('" + literal(doc_table) + ":' || " + std::string(row) + "." +
           quoted_name(doc_column) + ", " + row_document(row) + ")";
  }

  const std::string& table() const { return table_; }

 private:
  std::string table_;
  // Held by reference, so the registry entry must outlive this object.
  const SharedTable& entry_;
  std::vector<std::string> keys_;    // primary key columns, in key order
  std::vector<std::string> values_;  // every column this computer shares
};

// Keeps the triggers quiet while `applying` is set. If the state row were absent the comparison
// would be NULL, and a trigger would not fire either.
constexpr const char* kNotApplying = "(SELECT applying FROM sync_state WHERE id = 1) = 0";

// The fields hold SQL expressions to paste into VALUES, except `action`, a plain word that also
// ends the trigger's name.
struct OutboxRow {
  std::string row_key, old_key, document, action, row_values, old_values;
};

// The open set is looked up when the trigger fires. With none open the subquery gives NULL and the
// change is still recorded, without a set. The stamp is UTC with milliseconds.
std::string capture_trigger(const TableSql& sql, std::string_view event, std::string_view when,
                            const OutboxRow& row) {
  const std::string& table = sql.table();
  return "CREATE TRIGGER sync_" + table + "_" + row.action + " AFTER " + std::string(event) +
         " ON " + quoted_name(table) + "\n" + "WHEN " + std::string(when) + "\n" + "BEGIN\n" +
         "INSERT INTO sync_outbox (set_id, stamp, table_name, row_key, old_key, doc, action, "
         "row_values, old_values)\n" +
         "VALUES ((SELECT id FROM sync_sets WHERE open = 1), "
         "strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), '" +
         literal(table) + "', " + row.row_key + ", " + row.old_key + ", " + row.document + ", '" +
         row.action + "', " + row.row_values + ", " + row.old_values + ");\n" + "END";
}

// An insert has only new values and a delete only old ones; the update carries both. Its condition
// compares the two rows as JSON text, where a NULL column is written as null, so a change to or
// from NULL counts. The CASE has no ELSE and so gives NULL when the key stayed the same.
std::vector<NamedTrigger> capture_triggers(const TableSql& sql) {
  const std::string& table = sql.table();
  const std::string insert = capture_trigger(
      sql, "INSERT", kNotApplying,
      {sql.key_array("NEW"), "NULL", sql.document("NEW"), "insert", sql.values_object("NEW"),
       "NULL"});
  // An update that changed no shared column (only skipped ones, or nothing)
  // records nothing; old_key is set only when the key itself changed.
  const std::string update = capture_trigger(
      sql, "UPDATE",
      std::string(kNotApplying) + " AND " + sql.values_object("OLD") + " IS NOT " +
          sql.values_object("NEW"),
      {sql.key_array("NEW"),
       "CASE WHEN " + sql.key_array("OLD") + " IS NOT " + sql.key_array("NEW") + " THEN " +
           sql.key_array("OLD") + " END",
       sql.document("NEW"), "update", sql.values_object("NEW"), sql.values_object("OLD")});
  const std::string remove = capture_trigger(
      sql, "DELETE", kNotApplying,
      {sql.key_array("OLD"), "NULL", sql.document("OLD"), "delete", "NULL",
       sql.values_object("OLD")});
  return {{"sync_" + table + "_insert", insert},
          {"sync_" + table + "_update", update},
          {"sync_" + table + "_delete", remove}};
}

// Runs after the insert because an ID that SQLite picks itself is not yet known before it; ABORT
// then undoes the statement. Both ends of the range are allowed. The doubled apostrophe in the
// message is SQL's way of writing one inside a literal.
NamedTrigger id_guard(const std::string& table, IdRange range) {
  return {"sync_" + table + "_id",
          "CREATE TRIGGER sync_" + table + "_id AFTER INSERT ON " + quoted_name(table) + "\n" +
              "WHEN NEW.id NOT BETWEEN " + std::to_string(range.first) + " AND " +
              std::to_string(range.last) + " AND " + kNotApplying + "\n" +
              "BEGIN SELECT RAISE(ABORT, 'New " + literal(table) +
              " rows need an ID from this computer''s range (sync::new_id).'); END"};
}

lib::Result<std::vector<NamedTrigger>> present_sync_triggers(db::Connection& connection) {
  // An underscore is a wildcard in LIKE, so it is escaped; otherwise a name like "syncX" would
  // match too. The order by name is what same_triggers relies on.
  auto statement = connection.prepare(
      "SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'sync\\_%' "
      "ESCAPE '\\' ORDER BY name");
  if (!statement) return statement.failure();
  std::vector<NamedTrigger> triggers;
  for (;;) {
    auto row = statement->step();
    if (!row) return row.failure();
    if (!*row) break;
    triggers.push_back({statement->column_text(0), statement->column_text(1)});
  }
  return triggers;
}

// Takes `wanted` by value, since sorting must not disturb the creation order the caller still
// needs. Lists of different length compare as unequal.
bool same_triggers(std::vector<NamedTrigger> wanted, const std::vector<NamedTrigger>& present) {
  std::stable_sort(wanted.begin(), wanted.end(), [](const NamedTrigger& a, const NamedTrigger& b) {
    return std::tie(a.name, a.sql) < std::tie(b.name, b.sql);
  });
  return std::equal(wanted.begin(), wanted.end(), present.begin(), present.end(),
                    [](const NamedTrigger& a, const NamedTrigger& b) {
                      return a.name == b.name && a.sql == b.sql;
                    });
}

// Drops the whole present set before creating anything, because a trigger can't be created under a
// name still in use. Returning early skips the commit, so a failed statement must not leave half a
// set behind.
lib::Status replace_sync_triggers(db::Connection& connection,
                                  const std::vector<NamedTrigger>& present,
                                  const std::vector<NamedTrigger>& wanted) {
  auto transaction = db::Transaction::begin(connection);
  if (!transaction) return transaction.failure();
  for (const auto& trigger : present)
    if (auto status = connection.exec("DROP TRIGGER " + quoted_name(trigger.name)); !status)
      return status;
  for (const auto& trigger : wanted)
    if (auto status = connection.exec(trigger.sql); !status)
      return lib::fail(status.error() + "\n" + trigger.sql);
  return transaction->commit();
}

}  // namespace

lib::Result<std::vector<NamedTrigger>> wanted_sync_triggers(db::Connection& connection) {
  auto capture = connection.query_value("SELECT capture FROM sync_state WHERE id = 1");
  if (!capture) return capture.failure();
  if (capture->is_null()) return lib::fail("This company file has no sync state.");
  // Only a numeric zero means off; another value that isn't NULL turns capture on.
  const bool capturing = !(capture->is_number() && capture->get<double>() == 0);
  auto computer = device_number(connection);
  if (!computer) return computer.failure();

  std::vector<NamedTrigger> wanted;
  for (const auto& [table, entry] : sync_tables()) {
    auto columns = columns_of(connection, table);
    if (!columns) return columns.failure();
    // Found while the list is still being built, before a trigger is dropped.
    if (columns->empty())
      return lib::fail("sync-tables.json lists " + table + ", which isn't in this company file.");
    if (entry.ids && *computer != 0) wanted.push_back(id_guard(table, id_range(*computer)));
    if (capturing)
      for (auto& trigger : capture_triggers(TableSql(table, entry, *columns)))
        wanted.push_back(std::move(trigger));
  }
  return wanted;
}

// Both lists are read before anything is written, so a failure in either leaves the file
// untouched, and equal lists end without a transaction.
lib::Status install_capture_triggers(db::Connection& connection) {
  auto wanted = wanted_sync_triggers(connection);
  if (!wanted) return wanted.failure();
  auto present = present_sync_triggers(connection);
  if (!present) return present.failure();
  if (same_triggers(*wanted, *present)) return {};
  return replace_sync_triggers(connection, *present, *wanted);
}

lib::Status install_capture_triggers(const db::Pool& pool) {
  // The lease has to stay alive for the whole call, as the connection is borrowed from it.
  auto lease = pool.acquire();
  if (!lease) return lease.failure();
  return install_capture_triggers(lease->connection());
}

}  // namespace syncing
