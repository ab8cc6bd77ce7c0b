#include "sync_apply/context.hpp"

#include <algorithm>

#include "sync/tables.hpp"

namespace sync_apply {

namespace {

// `pk` is the column's place in the primary key counted from 1, and 0 for a column outside it.
constexpr const char* kColumnsSql = "SELECT name, pk FROM pragma_table_info(?) ORDER BY cid";
// A foreign key over several columns gives one row per column, all with the same id. The inner
// count therefore tells how many columns the key has.
constexpr const char* kReferencesSql =
    "SELECT \"from\", \"table\", \"to\", id, (SELECT COUNT(*) FROM pragma_foreign_key_list(?1) AS same "
    "WHERE same.id = list.id) FROM pragma_foreign_key_list(?1) AS list ORDER BY id, seq";

// Both read with one statement each, prepared once and run for every table.
lib::Status read_columns(db::Statement* statement, const std::string& table, TableInfo& info) {
  // The statement was run to its end for the table before, so it must be reset before a new name
  // is bound.
  statement->reset();
  (void)statement->bind_text(1, table);
  std::vector<std::pair<std::int64_t, std::string>> keys;
  for (;;) {
    auto row = statement->step();
    if (!row) return row.failure();
    if (!*row) break;
    std::string name = statement->column_text(0);
    if (const auto pk = statement->column_int64(1); pk >= 1) keys.emplace_back(pk, name);
    info.columns.push_back(std::move(name));
  }
  // Columns arrive in table order, but a key may list them otherwise. With a key of (b, a) and `a`
  // declared first, the pairs (2, a), (1, b) sort to b, a.
  std::stable_sort(keys.begin(), keys.end());
  for (auto& key : keys) info.key_columns.push_back(std::move(key.second));
  return {};
}

lib::Status read_references(db::Statement* statement, const std::string& table, TableInfo& info) {
  statement->reset();
  (void)statement->bind_text(1, table);
  for (;;) {
    auto row = statement->step();
    if (!row) return row.failure();
    if (!*row) break;
    std::string parent = statement->column_text(1);
    // References to tables that aren't shared are left out altogether.
    if (!syncing::find_shared_table(parent)) continue;
    std::string column = statement->column_text(0);
    // A reference over several columns only raises the flag and gets no entry in `foreign_keys`,
    // though its columns still appear in `references`.
    if (statement->column_int64(4) > 1) {
      info.has_composite_reference = true;
    } else {
      // SQLite gives null when the reference names no parent column; the empty text marks it for
      // `load` to fill in.
      std::string to = statement->column_is_null(2) ? std::string() : statement->column_text(2);
      info.foreign_keys.push_back({column, parent, std::move(to)});
    }
    info.references[column] = std::move(parent);
  }
  return {};
}

}  // namespace

lib::Result<ApplyContext> ApplyContext::load(db::Connection& connection) {
  ApplyContext context;
  // Both statement pointers stay good together because the cache owns each statement through its
  // own heap allocation, so adding the second doesn't move the first.
  auto columns = context.statement(connection, kColumnsSql);
  if (!columns) return columns.failure();
  auto references = context.statement(connection, kReferencesSql);
  if (!references) return references.failure();
  for (const auto& [name, entry] : syncing::sync_tables()) {
    TableInfo info;
    if (auto status = read_columns(*columns, name, info); !status) return status.failure();
    if (auto status = read_references(*references, name, info); !status) return status.failure();
    context.tables_.emplace(name, std::move(info));
  }
  // A reference that names no parent column points to the parent's key.
  for (auto& [name, info] : context.tables_)
    for (auto& reference : info.foreign_keys)
      if (reference.parent_column.empty())
        if (auto parent = context.tables_.find(reference.parent);
            parent != context.tables_.end() && parent->second.key_columns.size() == 1)
          reference.parent_column = parent->second.key_columns.front();
  // Parents are gathered in a set first, so a table with two columns pointing to the same parent
  // is listed there once. A table that refers to itself is listed under its own name.
  for (const auto& [name, info] : context.tables_) {
    std::unordered_set<std::string> parents;
    for (const auto& [column, parent] : info.references) parents.insert(parent);
    for (const auto& parent : parents)
      if (auto found = context.tables_.find(parent); found != context.tables_.end())
        found->second.referenced_by.push_back(name);
  }
  auto aliases = connection.prepare("SELECT table_name, from_id, to_id FROM sync_aliases");
  if (!aliases) return aliases.failure();
  for (;;) {
    auto row = aliases->step();
    if (!row) return row.failure();
    if (!*row) break;
    context.add_alias(aliases->column_text(0), aliases->column_int64(1), aliases->column_int64(2));
  }
  return context;
}

const TableInfo* ApplyContext::table(std::string_view name) const {
  auto found = tables_.find(std::string(name));
  return found == tables_.end() ? nullptr : &found->second;
}

// Follows one step only: with 5 to 8 and 8 to 9 recorded, asking for 5 gives 8.
std::optional<std::int64_t> ApplyContext::alias(const std::string& table, std::int64_t from) const {
  auto of_table = aliases_.find(table);
  if (of_table == aliases_.end()) return std::nullopt;
  auto found = of_table->second.find(from);
  if (found == of_table->second.end()) return std::nullopt;
  return found->second;
}

// A second alias for the same id replaces the first. This changes memory only, not the stored
// `sync_aliases` rows.
void ApplyContext::add_alias(const std::string& table, std::int64_t from, std::int64_t to) {
  aliases_[table][from] = to;
}

void ApplyContext::remove_alias(const std::string& table, std::int64_t from) {
  if (auto of_table = aliases_.find(table); of_table != aliases_.end()) of_table->second.erase(from);
}

// The result is shared: asking again for the same SQL resets it, so a caller still stepping
// through its rows would lose its place.
lib::Result<db::Statement*> ApplyContext::statement(db::Connection& connection, const std::string& sql) {
  auto found = statements_.find(sql);
  if (found != statements_.end()) {
    found->second->reset();
    // Resetting alone keeps the old bound values, which would otherwise carry over into any
    // parameter the next caller leaves unbound.
    found->second->clear_bindings();
    return found->second.get();
  }
  auto prepared = connection.prepare(sql);
  if (!prepared) return prepared.failure();
  auto [slot, inserted] = statements_.emplace(sql, std::make_unique<db::Statement>(std::move(*prepared)));
  return slot->second.get();
}

// An absent `seq` or `row_id` is stored as NULL.
lib::Status note_adjustment(db::Connection& connection, std::optional<std::int64_t> seq, std::string_view table,
                            std::optional<std::int64_t> row_id, std::string_view detail) {
  auto statement =
      connection.prepare("INSERT INTO sync_adjustments (seq, table_name, row_id, detail) VALUES (?, ?, ?, ?)");
  if (!statement) return statement.failure();
  (void)(seq ? statement->bind_int64(1, *seq) : statement->bind_null(1));
  (void)statement->bind_text(2, table);
  (void)(row_id ? statement->bind_int64(3, *row_id) : statement->bind_null(3));
  (void)statement->bind_text(4, detail);
  return statement->run();
}

// A row that would break a uniqueness rule is ignored and still counts as success, leaving the
// existing one as it was.
lib::Status mark_received(db::Connection& connection, const IncomingSet& set) {
  auto statement =
      connection.prepare("INSERT OR IGNORE INTO sync_received (device, client_id, seq) VALUES (?, ?, ?)");
  if (!statement) return statement.failure();
  (void)statement->bind_int64(1, set.device);
  (void)statement->bind_text(2, set.client_id);
  (void)statement->bind_int64(3, set.seq);
  return statement->run();
}

std::string amount_text(std::int64_t cents) {
  // Adding 1 before negating keeps the smallest 64-bit value from overflowing. For -5 this gives 4
  // + 1 = 5, and the text becomes "-0.05".
  const std::uint64_t magnitude =
      cents < 0 ? static_cast<std::uint64_t>(-(cents + 1)) + 1 : static_cast<std::uint64_t>(cents);
  std::string fraction = std::to_string(magnitude % 100);
  if (fraction.size() < 2) fraction = "0" + fraction;
  return (cents < 0 ? "-" : "") + std::to_string(magnitude / 100) + "." + fraction;
}

// Only the first key value is looked at, and it must be an integer that fits 64 signed bits: [42]
// gives 42, while ["a"] and an empty array give nothing.
std::optional<std::int64_t> key_id(const Json& key) {
  if (!key.is_array() || key.empty()) return std::nullopt;
  const Json& first = key.front();
  // This has to come before the general integer test, which is also true for unsigned values and
  // would let one above the signed range wrap to a negative id.
  if (first.is_number_unsigned()) {
    if (first.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return first.get<std::int64_t>();
  }
  if (first.is_number_integer()) return first.get<std::int64_t>();
  return std::nullopt;
}

}  // namespace sync_apply
