#include "sync_apply/outbox.hpp"

#include <algorithm>
#include <charconv>
#include <map>
#include <unordered_map>

#include "sync/tables.hpp"
#include "sync_apply/rows.hpp"
#include "sync_apply/unique.hpp"

namespace sync_apply {

namespace {

std::optional<std::string> optional_text(db::Statement& statement, int column) {
  if (statement.column_is_null(column)) return std::nullopt;
  return statement.column_text(column);
}

std::optional<Json> parse_any(const std::string& text) {
  Json value = Json::parse(text, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

std::optional<std::int64_t> whole_id(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text == "-") return std::nullopt;
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A replaced table's rows belong to a document through one column: the
// registry's "transactions.transaction_id" and the document text
// "transactions:42" name the column and the id it holds.
struct DocumentColumn {
  std::string column;
  std::int64_t id = 0;
};

std::optional<DocumentColumn> document_column(const std::string& table, const std::string& document) {
  const syncing::SharedTable* entry = syncing::find_shared_table(table);
  if (!entry || !entry->doc) return std::nullopt;
  const auto dot = entry->doc->find('.');
  const auto colon = document.find(':');
  if (dot == std::string::npos || colon == std::string::npos) return std::nullopt;
  if (document.substr(0, colon) != entry->doc->substr(0, dot)) return std::nullopt;
  const auto id = whole_id(std::string_view(document).substr(colon + 1));
  if (!id) return std::nullopt;
  return DocumentColumn{entry->doc->substr(dot + 1), *id};
}

bool in_document(const std::optional<Json>& values, const DocumentColumn& document) {
  if (!values) return false;
  auto found = values->find(document.column);
  return found != values->end() && found->is_number_integer() && found->get<std::int64_t>() == document.id;
}

// One document's keys in a replaced table, walked back through the unsent
// rows newest first.
struct DocumentKeys {
  std::string table;
  std::string document;
  std::optional<DocumentColumn> column;
  std::vector<Json> keys;

  // Puts the keys back as they were before `row`: a row the row left in the
  // document goes, a row it took out (or moved away) comes back.
  void take_back(const OutboxRow& row, const Change& change) {
    if (row.table_name != table || !column) return;
    if (change.a != "delete" && in_document(change.v, *column)) remove(change.k);
    const std::optional<Json> before = row.old_values ? parse_row_values(*row.old_values) : std::nullopt;
    const bool was_in = before ? in_document(before, *column) : change.a == "delete" && row.doc == document;
    if (was_in) add(change.a == "update" && change.ok ? *change.ok : change.k);
  }

 private:
  void remove(const Json& key) {
    keys.erase(std::remove_if(keys.begin(), keys.end(), [&](const Json& kept) { return json_equal(kept, key); }),
               keys.end());
  }
  void add(const Json& key) {
    if (std::none_of(keys.begin(), keys.end(), [&](const Json& kept) { return json_equal(kept, key); }))
      keys.push_back(key);
  }
};

}  // namespace

lib::Result<std::vector<OutboxRow>> read_outbox(db::Connection& connection) {
  auto statement = connection.prepare(
      "SELECT id, set_id, stamp, table_name, row_key, old_key, doc, action, row_values, old_values, notes FROM "
      "sync_outbox ORDER BY id");
  if (!statement) return statement.failure();
  std::vector<OutboxRow> rows;
  for (;;) {
    auto step = statement->step();
    if (!step) return step.failure();
    if (!*step) break;
    OutboxRow row;
    row.id = statement->column_int64(0);
    if (!statement->column_is_null(1)) row.set_id = statement->column_int64(1);
    row.stamp = statement->column_text(2);
    row.table_name = statement->column_text(3);
    row.row_key = statement->column_text(4);
    row.old_key = optional_text(*statement, 5);
    row.doc = optional_text(*statement, 6);
    row.action = statement->column_text(7);
    row.row_values = optional_text(*statement, 8);
    row.old_values = optional_text(*statement, 9);
    row.notes = optional_text(*statement, 10);
    rows.push_back(std::move(row));
  }
  return rows;
}

Change change_of_outbox_row(const OutboxRow& row) {
  Change change;
  change.t = row.table_name;
  change.k = parse_any(row.row_key).value_or(Json(nullptr));
  if (row.old_key) change.ok = parse_any(*row.old_key);
  change.a = row.action;
  if (row.row_values) change.v = parse_row_values(*row.row_values);
  return change;
}

std::vector<SetNote> notes_of_outbox_row(const OutboxRow& row) {
  std::vector<SetNote> notes;
  if (!row.notes) return notes;
  const std::optional<Json> stored = parse_any(*row.notes);
  if (!stored || !stored->is_array()) return notes;
  const Json key = parse_any(row.row_key).value_or(Json(nullptr));
  for (const Json& one : *stored) {
    if (!one.is_object() || !one.contains("n") || !one["n"].is_string()) continue;
    SetNote note{row.table_name, key, one["n"].get<std::string>(), {}, std::nullopt, std::nullopt};
    if (auto columns = one.find("c"); columns != one.end() && columns->is_array())
      for (const Json& column : *columns)
        if (column.is_string()) note.c.push_back(column.get<std::string>());
    if (auto was = one.find("was"); was != one.end() && was->is_string()) note.was = was->get<std::string>();
    if (auto now = one.find("now"); now != one.end() && now->is_string()) note.now = now->get<std::string>();
    notes.push_back(std::move(note));
  }
  return notes;
}

lib::Status add_outbox_note(db::Connection& connection, ApplyContext& context, std::int64_t outbox_id,
                            const SetNote& note) {
  Json stored = Json::object();
  stored["n"] = note.n;
  if (!note.c.empty()) stored["c"] = note.c;
  if (note.was) stored["was"] = *note.was;
  if (note.now) stored["now"] = *note.now;
  auto statement = context.statement(
      connection, "UPDATE sync_outbox SET notes = json_insert(COALESCE(notes, '[]'), '$[#]', json(?)) WHERE id = ?");
  if (!statement) return statement.failure();
  (void)(*statement)->bind_text(1, stored.dump());
  (void)(*statement)->bind_int64(2, outbox_id);
  return (*statement)->run();
}

namespace {

// Each set's Keep lists the document's rows as the set left them, not as the
// books hold them now: a later unsent set may have changed the document
// again (deleted it whole, say), and when that later set is taken back, or
// skipped by the other computers, an earlier set's Keep read from the books
// now would take away rows the earlier set left in place. So the keys read
// now are walked back through the later rows, newest first, in one pass
// over the outbox for all documents.
lib::Status fill_keep_lists(db::Connection& connection, const std::vector<OutboxRow>& rows,
                            const std::vector<std::vector<std::pair<std::string, std::string>>>& documents,
                            std::vector<PendingSet>& sets) {
  std::map<std::pair<std::string, std::string>, DocumentKeys> walked;
  for (const auto& wanted : documents)
    for (const auto& [table, document] : wanted) {
      if (walked.contains({table, document})) continue;
      auto keys = document_keys(connection, table, document);
      if (!keys) return keys.failure();
      walked.emplace(std::make_pair(table, document),
                     DocumentKeys{table, document, document_column(table, document), std::move(*keys)});
    }
  if (walked.empty()) return {};
  std::unordered_map<std::string, std::vector<DocumentKeys*>> by_table;
  for (auto& [pair, keys] : walked) by_table[pair.first].push_back(&keys);
  // A set's rows follow the sets before it in the outbox, so set i ends at
  // the count of rows of sets 0 to i.
  std::vector<std::size_t> ends;
  std::size_t count = 0;
  for (const PendingSet& set : sets) ends.push_back(count += set.ids.size());
  std::size_t next_row = rows.size();  // rows from here on are taken back
  for (std::size_t i = sets.size(); i-- > 0;) {
    for (; next_row > ends[i]; --next_row) {
      const OutboxRow& row = rows[next_row - 1];
      auto found = by_table.find(row.table_name);
      if (found == by_table.end()) continue;
      const Change change = change_of_outbox_row(row);
      for (DocumentKeys* keys : found->second) keys->take_back(row, change);
    }
    for (const auto& [table, document] : documents[i])
      sets[i].body.keep.push_back(Keep{table, document, walked.at({table, document}).keys});
  }
  return {};
}

}  // namespace

lib::Result<std::vector<PendingSet>> pending_sets(db::Connection& connection) {
  auto rows = read_outbox(connection);
  if (!rows) return rows.failure();
  std::vector<PendingSet> sets;
  std::vector<std::vector<std::pair<std::string, std::string>>> documents;
  std::string previous_group;
  for (const OutboxRow& row : *rows) {
    std::string group = row.set_id ? "set:" + std::to_string(*row.set_id) : "stamp:" + row.stamp;
    if (sets.empty() || group != previous_group) {
      PendingSet set;
      set.key = "o" + std::to_string(row.id);
      set.body.at = row.stamp;
      set.body.schema = newest_schema();
      sets.push_back(std::move(set));
      documents.emplace_back();
    }
    previous_group = std::move(group);
    PendingSet& set = sets.back();
    set.ids.push_back(row.id);
    set.body.changes.push_back(change_of_outbox_row(row));
    for (SetNote& note : notes_of_outbox_row(row)) set.body.notes.push_back(std::move(note));
    const syncing::SharedTable* entry = syncing::find_shared_table(row.table_name);
    if (row.action == "delete" && entry && entry->replaced && row.doc) {
      auto pair = std::make_pair(row.table_name, *row.doc);
      auto& wanted = documents.back();
      if (std::find(wanted.begin(), wanted.end(), pair) == wanted.end()) wanted.push_back(std::move(pair));
    }
  }
  if (auto status = fill_keep_lists(connection, *rows, documents, sets); !status) return status.failure();
  return sets;
}

lib::Result<std::vector<Json>> document_keys(db::Connection& connection, const std::string& table,
                                             const std::string& document) {
  std::vector<Json> keys;
  const auto belongs = document_column(table, document);
  if (!belongs) return keys;
  auto key_columns = connection.prepare("SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk");
  if (!key_columns) return key_columns.failure();
  (void)key_columns->bind_text(1, table);
  std::string names;
  for (;;) {
    auto row = key_columns->step();
    if (!row) return row.failure();
    if (!*row) break;
    names += (names.empty() ? "" : ", ") + quote_ident(key_columns->column_text(0));
  }
  if (names.empty()) return keys;
  auto statement = connection.prepare("SELECT json_array(" + names + ") FROM " + quote_ident(table) + " WHERE " +
                                      quote_ident(belongs->column) + " = ?");
  if (!statement) return statement.failure();
  (void)statement->bind_int64(1, belongs->id);
  for (;;) {
    auto row = statement->step();
    if (!row) return row.failure();
    if (!*row) break;
    if (auto key = parse_any(statement->column_text(0))) keys.push_back(std::move(*key));
  }
  return keys;
}

lib::Status apply_keep(db::Connection& connection, ApplyContext& context, const Keep& keep) {
  const syncing::SharedTable* entry = syncing::find_shared_table(keep.t);
  if (!entry || !entry->replaced || !context.table(keep.t)) return {};
  auto keys = document_keys(connection, keep.t, keep.d);
  if (!keys) return keys.failure();
  for (const Json& key : *keys) {
    const bool kept = std::any_of(keep.k.begin(), keep.k.end(), [&](const Json& other) { return json_equal(key, other); });
    if (!kept)
      if (auto status = delete_row(connection, context, keep.t, key); !status) return status;
  }
  return {};
}

lib::Status drop_pushed_outbox_row(db::Connection& connection, const std::vector<std::int64_t>& ids) {
  auto set = connection.prepare(
      "DELETE FROM sync_sets WHERE id = (SELECT set_id FROM sync_outbox WHERE id = ?1)\n"
      "AND NOT EXISTS (SELECT 1 FROM sync_outbox WHERE set_id = sync_sets.id AND id <> ?1)");
  if (!set) return set.failure();
  auto row = connection.prepare("DELETE FROM sync_outbox WHERE id = ?");
  if (!row) return row.failure();
  for (std::int64_t id : ids) {
    set->reset();
    row->reset();
    (void)set->bind_int64(1, id);
    if (auto status = set->run(); !status) return status;
    (void)row->bind_int64(1, id);
    if (auto status = row->run(); !status) return status;
  }
  return {};
}

lib::Status set_replaying(db::Connection& connection, bool replaying) {
  return connection.exec(replaying ? "UPDATE sync_state SET replaying = 1 WHERE id = 1"
                                   : "UPDATE sync_state SET replaying = 0 WHERE id = 1");
}

namespace {

// A row entered here and not sent yet may have been merged into another
// computer's row of the same name when it was done again after a pull. That
// merge belongs to the state of that pull: the row is judged afresh at every
// replay, against the books as they are then (which is what the other
// computers will judge it against), so its alias goes with the undo.
lib::Status forget_own_merge(db::Connection& connection, ApplyContext& context, const Change& change) {
  const TableInfo* info = context.table(change.t);
  const auto id = key_id(change.k);
  if (!info || info->key_columns.size() != 1 || !id || !context.alias(change.t, *id)) return {};
  context.remove_alias(change.t, *id);
  auto statement = context.statement(connection, "DELETE FROM sync_aliases WHERE table_name = ? AND from_id = ?");
  if (!statement) return statement.failure();
  (void)(*statement)->bind_text(1, change.t);
  (void)(*statement)->bind_int64(2, *id);
  return (*statement)->run();
}

bool is_merged_away(const ApplyContext& context, const Change& change) {
  const TableInfo* info = context.table(change.t);
  const auto id = key_id(change.k);
  return info && info->key_columns.size() == 1 && id && context.alias(change.t, *id);
}

// Writes a row's values from before this computer's change. When another row
// now holds one of its unique values (the row was deleted elsewhere and its
// name taken by a new one, and doing the change again made it with a
// numbered name), the row wasn't there before the change in the books as
// they are now, so it is removed rather than written back.
lib::Status put_back(db::Connection& connection, ApplyContext& context, const Change& change, const Json& values) {
  auto written = upsert_row(connection, context, change.t, values);
  if (written || written.error().find("UNIQUE constraint failed: ") == std::string::npos) return written;
  return delete_row(connection, context, change.t, change.k);
}

}  // namespace

lib::Status undo_own_changes(db::Connection& connection, ApplyContext& context, const std::vector<OutboxRow>& rows) {
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    const Change change = change_of_outbox_row(*row);
    const std::optional<Json> old_values = row->old_values ? parse_row_values(*row->old_values) : std::nullopt;
    if (!context.table(change.t)) continue;
    // A row entered here and merged into another one: its later changes
    // went to that other row when done again, so that row is put back as it
    // was just before (kept by the replay as the old values); under its own
    // key the row would only clash with that row's name, and a delete that
    // landed there must not stay while the other computers' sets go in.
    if (change.a != "insert" && is_merged_away(context, change)) {
      if (!old_values) continue;
      Change landed = change;
      landed.v = old_values;
      landed = resolve_aliases(context, landed);
      if (auto status = upsert_row(connection, context, landed.t, *landed.v); !status) return status;
      continue;
    }
    if (change.a == "insert") {
      if (auto status = forget_own_merge(connection, context, change); !status) return status;
      // Old values on an insert: the replay found another computer's row
      // under the same key, which goes back as that computer left it.
      auto status = old_values ? put_back(connection, context, change, *old_values)
                               : delete_row(connection, context, change.t, change.k);
      if (!status) return status;
    } else if (change.a == "update") {
      // Captured updates always hold the row before them; no old values at
      // all means the replay found the row gone (another computer deleted
      // it) and made it again, so taking the update back removes it.
      if ((change.ok && !json_equal(*change.ok, change.k)) || !row->old_values)
        if (auto status = delete_row(connection, context, change.t, change.k); !status) return status;
      if (old_values)
        if (auto status = put_back(connection, context, change, *old_values); !status) return status;
    } else if (old_values) {
      if (auto status = put_back(connection, context, change, *old_values); !status) return status;
    }
  }
  return {};
}

}  // namespace sync_apply
