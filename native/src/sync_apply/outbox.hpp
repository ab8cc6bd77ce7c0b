#pragma once
// This computer's changes waiting in "sync_outbox": grouped into the sets it
// sends, taken back (newest first) before other computers' sets go in, and
// the documents of replaced tables read into Keep lists.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/connection.hpp"
#include "lib/result.hpp"
#include "sync_apply/context.hpp"

namespace sync_apply {

struct OutboxRow {
  std::int64_t id = 0;
  std::optional<std::int64_t> set_id;
  std::string stamp;
  std::string table_name;
  std::string row_key;
  std::optional<std::string> old_key;
  std::optional<std::string> doc;
  std::string action;
  std::optional<std::string> row_values;
  std::optional<std::string> old_values;
  // What the rules did to the row here before it was sent: a JSON array of
  // SetNote objects without their table and key (those are the row's own).
  std::optional<std::string> notes;
};

struct PendingSet {
  SetBody body;
  std::string key;                 // "o" and the id of its first outbox row: the client_id it is sent under
  std::vector<std::int64_t> ids;   // its outbox rows, in order
};

lib::Result<std::vector<OutboxRow>> read_outbox(db::Connection& connection);
Change change_of_outbox_row(const OutboxRow& row);
// The notes the row carries, each with the row's table and key.
std::vector<SetNote> notes_of_outbox_row(const OutboxRow& row);
// Adds one note to an outbox row's notes.
lib::Status add_outbox_note(db::Connection& connection, ApplyContext& context, std::int64_t outbox_id,
                            const SetNote& note);
lib::Result<std::vector<PendingSet>> pending_sets(db::Connection& connection);

// The key arrays of the rows of `table` that belong to the document.
lib::Result<std::vector<Json>> document_keys(db::Connection& connection, const std::string& table,
                                             const std::string& document);
// Removes the document's rows of a replaced table that the Keep doesn't list.
lib::Status apply_keep(db::Connection& connection, ApplyContext& context, const Keep& keep);

// Drops sent outbox rows, and a change set with its last row.
lib::Status drop_pushed_outbox_row(db::Connection& connection, const std::vector<std::int64_t>& ids);
lib::Status set_replaying(db::Connection& connection, bool replaying);

// Undoes every outbox row, newest first (the caller switches replaying on).
lib::Status undo_own_changes(db::Connection& connection, ApplyContext& context, const std::vector<OutboxRow>& rows);

}  // namespace sync_apply
