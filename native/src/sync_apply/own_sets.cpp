#include "sync_apply/own_sets.hpp"

#include <set>
#include <unordered_map>

#include "sync_apply/protected_values.hpp"
#include "sync_apply/rows.hpp"
#include "sync_apply/rules.hpp"
#include "sync_apply/unique.hpp"

namespace sync_apply {

namespace {

std::string camel_case(const std::string& name) {
  std::string out;
  bool upper = false;
  for (char c : name) {
    if (c == '_') {
      upper = true;
      continue;
    }
    out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    upper = false;
  }
  return out;
}

void copy_present(const Json& from, Json& to, std::initializer_list<const char*> columns) {
  for (const char* column : columns)
    if (auto found = from.find(column); found != from.end() && !found->is_null()) to[camel_case(column)] = *found;
}

IncomingSet as_incoming(const OwnSets& own, const PendingSet& set) {
  IncomingSet incoming;
  incoming.seq = 0;
  incoming.device = own.device;
  incoming.client_id = set.key;
  incoming.user_name = own.local_name;
  incoming.role = own.role;
  incoming.changes = set.body.changes;
  return incoming;
}

lib::Status record_undone(db::Connection& connection, const char* action, std::int64_t id,
                          const std::optional<Json>& entry, const std::string& reason) {
  auto statement = connection.prepare(
      "INSERT INTO sync_undone (action, transaction_id, entry, reason) VALUES (?, ?, ?, ?)");
  if (!statement) return statement.failure();
  (void)statement->bind_text(1, action);
  (void)statement->bind_int64(2, id);
  (void)(entry ? statement->bind_text(3, entry->dump()) : statement->bind_null(3));
  (void)statement->bind_text(4, reason);
  return statement->run();
}

lib::Status apply_rows(db::Connection& connection, ApplyContext& context, const std::vector<const OutboxRow*>& rows) {
  for (const OutboxRow* row : rows)
    if (auto status = apply_upsert_change(connection, context, std::nullopt, change_of_outbox_row(*row)); !status)
      return status;
  return {};
}

// A change of this person's that the rules kept back, noted here once the
// set's rows are in (the payee's name is then in the books).
struct KeptBack {
  std::string table;
  std::optional<std::int64_t> id;
  std::vector<std::string> columns;  // none: the change to the ACH settings
  std::optional<Json> values;
};

lib::Status rewrite_outbox_row(db::Connection& connection, ApplyContext& context, const OutboxRow& row) {
  auto update = context.statement(
      connection, "UPDATE sync_outbox SET action = ?, old_key = ?, row_values = ? WHERE id = ?");
  if (!update) return update.failure();
  (void)(*update)->bind_text(1, row.action);
  (void)(row.old_key ? (*update)->bind_text(2, *row.old_key) : (*update)->bind_null(2));
  (void)(row.row_values ? (*update)->bind_text(3, *row.row_values) : (*update)->bind_null(3));
  (void)(*update)->bind_int64(4, row.id);
  return (*update)->run();
}

// The protected numbers the person changed: those the row's values hold
// other than the row held before their change, as captured (the stored row
// may since hold another person's number, which this change didn't touch);
// for a row that had none before, those other than the stored ones.
lib::Result<std::vector<std::string>> protected_columns_changed_here(db::Connection& connection,
                                                                     ApplyContext& context, const OutboxRow& row,
                                                                     const Change& change) {
  const std::optional<Json> before = row.old_values ? parse_row_values(*row.old_values) : std::nullopt;
  if (!before) return protected_columns_changed(connection, context, change);
  std::vector<std::string> changed;
  for (const auto& column : protected_columns_held(change)) {
    auto was = before->find(column);
    if (!json_equal(change.v->at(column), was == before->end() ? Json(nullptr) : *was)) changed.push_back(column);
  }
  return changed;
}

// What the others make of a person's own change to protected numbers or the
// ACH settings when they are neither owner nor admin is done here once, in
// the outbox itself, so this copy ends as theirs do whatever role the server
// gives the set: the protected values leave the row (the stored ones stay,
// everywhere), and a change to the ACH settings becomes one without values,
// which changes nothing anywhere while the others still learn of it from
// their own rule. Numbers that were changed go with the set as a note, so
// the owner and admins learn what was kept back; the note here (`kept`)
// speaks to the person, once the rows are in. The answer is the rows to do
// again.
lib::Result<std::vector<OutboxRow>> fit_own_protected_values(db::Connection& connection, ApplyContext& context,
                                                             const OwnSets& own,
                                                             const std::vector<const OutboxRow*>& rows,
                                                             std::vector<KeptBack>& kept) {
  std::vector<OutboxRow> fitted;
  fitted.reserve(rows.size());
  for (const OutboxRow* row : rows) fitted.push_back(*row);
  if (!own.role || is_owner_or_admin(own.role)) return fitted;
  for (OutboxRow& row : fitted) {
    const Change change = change_of_outbox_row(row);
    if (change.t == "ach_settings") {
      if (!change.v) continue;  // done at an earlier pass
      row.action = "update";
      row.old_key.reset();
      row.row_values.reset();
      if (auto status = rewrite_outbox_row(connection, context, row); !status) return status.failure();
      kept.push_back(KeptBack{change.t, key_id(change.k), {}, std::nullopt});
      continue;
    }
    if (protected_columns_held(change).empty()) continue;
    auto changed = protected_columns_changed_here(connection, context, row, change);
    if (!changed) return changed.failure();
    row.row_values = without_protected_values(change).v->dump();
    if (auto status = rewrite_outbox_row(connection, context, row); !status) return status.failure();
    if (changed->empty()) continue;
    const SetNote note{change.t, change.k, kNoteKept, *changed, std::nullopt, std::nullopt};
    if (auto status = add_outbox_note(connection, context, row.id, note); !status) return status.failure();
    kept.push_back(KeptBack{change.t, key_id(change.k), *changed, change.v});
  }
  return fitted;
}

lib::Status note_kept_back(db::Connection& connection, ApplyContext& context, const std::vector<KeptBack>& kept,
                           ApplySummary& summary) {
  for (const KeptBack& one : kept) {
    std::string detail = "You aren't an owner or admin, so your change to the company's ACH settings was kept back.";
    if (!one.columns.empty()) {
      auto numbers = kept_back_numbers(connection, context, one.table, one.id, one.columns, one.values);
      if (!numbers) return numbers.failure();
      detail = "You aren't an owner or admin, so your change to the " + *numbers +
               " was kept back; the rest was saved.";
    }
    if (auto status = note_adjustment(connection, std::nullopt, one.table, one.id,
                                      detail + " The owner and admins will see a note of it.");
        !status)
      return status;
    ++summary.noted_rows;
  }
  return {};
}

// Keeps the values of the row a change of this computer's lands on, as they
// are now, as its outbox row's old values. An insert under a key another
// computer has used meanwhile (a setting, the ACH settings of one account)
// lands on that computer's row, which the undo must then put back rather
// than delete; an insert merged into another row is looked for under its
// own key, where nothing is.
lib::Status keep_landing_values(db::Connection& connection, ApplyContext& context, const OutboxRow& row,
                                const Change& change) {
  const Change landed = change.a == "insert" ? change : resolve_aliases(context, change);
  const Json& key = landed.ok && !json_equal(*landed.ok, landed.k) ? *landed.ok : landed.k;
  auto before = read_row(connection, context, landed.t, key);
  if (!before) return before.failure();
  const std::optional<Json> stored = row.old_values ? parse_row_values(*row.old_values) : std::nullopt;
  if (before->has_value() == stored.has_value() && (!*before || json_equal(**before, *stored))) return {};
  auto keep = context.statement(connection, "UPDATE sync_outbox SET old_values = ? WHERE id = ?");
  if (!keep) return keep.failure();
  (void)(*before ? (*keep)->bind_text(1, (*before)->dump()) : (*keep)->bind_null(1));
  (void)(*keep)->bind_int64(2, row.id);
  return (*keep)->run();
}

// A value the unique rules changed when this computer's own change was done
// again (its invoice's reference taken meanwhile by another computer's) is
// kept in the outbox row, as the row now holds it: the next replay then
// doesn't clash again and note the same change at every pull, and the others
// get the reference this copy shows. The note goes with the row, so they
// note it too.
lib::Status keep_fitted_values(db::Connection& connection, ApplyContext& context, const OutboxRow& row,
                               const Change& change) {
  if (context.fitted_columns.empty() || !change.v) return {};
  Json values = *change.v;
  for (const auto& [column, value] : context.fitted_columns) values[column] = value;
  auto update = context.statement(connection, "UPDATE sync_outbox SET row_values = ? WHERE id = ?");
  if (!update) return update.failure();
  (void)(*update)->bind_text(1, values.dump());
  (void)(*update)->bind_int64(2, row.id);
  if (auto status = (*update)->run(); !status) return status;
  for (const SetNote& note : context.fitted_notes)
    if (auto status = add_outbox_note(connection, context, row.id, note); !status) return status;
  return {};
}

// This computer's rows done again. Each change first keeps the values of the
// row it lands on (above): the next undo then puts back the books as the
// other computers' sets left them, not as they were when the change was
// first made here (others may have changed the row since), and a change
// that lands on another row through a merge puts that row back exactly.
lib::Status apply_own_rows(db::Connection& connection, ApplyContext& context,
                           const std::vector<const OutboxRow*>& rows) {
  for (const OutboxRow* row : rows) {
    const Change change = change_of_outbox_row(*row);
    if (auto status = keep_landing_values(connection, context, *row, change); !status) return status;
    context.fitted_columns.clear();
    context.fitted_notes.clear();
    if (auto status = apply_upsert_change(connection, context, std::nullopt, change); !status) return status;
    if (auto status = keep_fitted_values(connection, context, *row, change); !status) return status;
  }
  return {};
}

}  // namespace

std::optional<Json> undone_entry(const std::vector<Change>& changes, std::int64_t transaction_id) {
  const Change* inserted = nullptr;
  for (const Change& change : changes)
    if (change.t == "transactions" && change.a == "insert" && key_id(change.k) == transaction_id) {
      inserted = &change;
      break;
    }
  if (!inserted) return std::nullopt;
  Json entry = Json::object();
  if (inserted->v)
    copy_present(*inserted->v, entry,
                 {"kind", "date", "reference", "memo", "payee_id", "due_date", "ship_to", "delivery", "no_tax_reason",
                  "tax_state"});
  Json splits = Json::array(), applications = Json::array();
  for (const Change& change : changes) {
    if (change.a == "delete" || !change.v) continue;
    const Json& values = *change.v;
    if (change.t == "splits" && values.value("transaction_id", Json()) == Json(transaction_id)) {
      if (auto cost = values.find("stock_cost"); cost != values.end() && cost->is_number_integer() && *cost != 0)
        continue;
      Json line = Json::object();
      copy_present(values, line,
                   {"account_id", "amount", "memo", "quantity", "unit_price", "tax_rate_id", "product_id",
                    "project_id", "track1_id", "track2_id", "billable_customer_id", "po_line_id", "po_quantity"});
      if (auto taxable = values.find("taxable"); taxable != values.end() && taxable->is_number_integer())
        line["taxable"] = *taxable != 0;
      splits.push_back(std::move(line));
    } else if (change.t == "payment_applications" &&
               values.value("payment_id", Json()) == Json(transaction_id)) {
      applications.push_back(Json{{"invoiceId", values.value("invoice_id", Json())},
                                  {"amount", values.value("amount", Json())}});
    }
  }
  entry["splits"] = std::move(splits);
  entry["applications"] = std::move(applications);
  return entry;
}

lib::Status take_back(db::Connection& connection, ApplyContext& context, const PendingSet& set,
                      const std::vector<const OutboxRow*>& rows, const std::string& reason, ApplySummary& summary) {
  const auto& changes = set.body.changes;
  const auto made = transactions_with_action(changes, "insert");
  const auto deleted = transactions_with_action(changes, "delete");
  IncomingSet alone;
  alone.changes = changes;
  std::vector<std::int64_t> changed;
  for (std::int64_t id : touched_transactions({&alone}, false))
    if (std::find(made.begin(), made.end(), id) == made.end() &&
        std::find(deleted.begin(), deleted.end(), id) == deleted.end())
      changed.push_back(id);
  for (std::int64_t id : made)
    if (auto status = record_undone(connection, "new", id, undone_entry(changes, id), reason); !status) return status;
  for (std::int64_t id : deleted)
    if (auto status = record_undone(connection, "deleted", id, std::nullopt, reason); !status) return status;
  for (std::int64_t id : changed)
    if (auto status = record_undone(connection, "changed", id, std::nullopt, reason); !status) return status;
  // The rows as they are now, to put back once the set was done again: the
  // audit log then shows the set made and unmade under this computer's name.
  struct Kept {
    std::string table;
    Json key;
    std::optional<Json> values;
    bool reached;  // not the set's own row: put back only when it changed
  };
  std::vector<Kept> snapshot;
  std::set<std::pair<std::string, std::string>> seen;
  // Keys as the changes will land: a row merged into another here is
  // written under that other row's key. Rows a delete of the set reaches
  // beyond its own (a journal's lines deleted here by an earlier set taken
  // back since, which the journal's delete cascades to) are kept too, and
  // the rows pointing to those in turn.
  for (const OutboxRow* row : rows) {
    const Change change = resolve_aliases(context, change_of_outbox_row(*row));
    std::vector<std::pair<std::string, Json>> keys{{change.t, change.k}};
    if (change.ok) keys.emplace_back(change.t, *change.ok);
    const std::size_t own_keys = keys.size();
    for (std::size_t next = 0; next < keys.size(); ++next) {
      const auto [table, key] = keys[next];
      if (!seen.insert({table, key.dump()}).second || !context.table(table)) continue;
      auto values = read_row(connection, context, table, key);
      if (!values) return values.failure();
      if (*values && change.a == "delete") {
        auto children = rows_pointing_to(connection, context, table, key);
        if (!children) return children.failure();
        keys.insert(keys.end(), children->begin(), children->end());
      }
      snapshot.push_back(Kept{table, key, std::move(*values), next >= own_keys});
    }
  }
  if (auto status = set_replaying(connection, true); !status) return status;
  if (auto status = apply_rows(connection, context, rows); !status) return status;
  if (auto status = set_replaying(connection, false); !status) return status;
  for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
    if (it->reached) {
      auto now = read_row(connection, context, it->table, it->key);
      if (!now) return now.failure();
      if (now->has_value() == it->values.has_value() && (!*now || json_equal(**now, *it->values))) continue;
    }
    auto status = it->values ? upsert_row(connection, context, it->table, *it->values)
                             : delete_row(connection, context, it->table, it->key);
    if (!status) return status;
  }
  if (auto status = drop_pushed_outbox_row(connection, set.ids); !status) return status;
  if (auto status = note_adjustment(connection, std::nullopt, "sync", std::nullopt,
                                    "A change made here was undone, because the other computers would skip it: " +
                                        reason);
      !status)
    return status;
  ++summary.noted_rows;
  return {};
}

lib::Result<OwnVerdict> own_refusal(db::Connection& connection, ApplyContext& context, const OwnSets& own,
                                    const PendingSet& set, const std::vector<const OutboxRow*>& rows,
                                    ApplySummary& summary) {
  const IncomingSet incoming = as_incoming(own, set);
  // Changes made here before the role became View only are never sent (the
  // pass doesn't push for that role), and every other computer would skip
  // them whole if they were: they go, so this copy ends as the others do.
  lib::Result<std::optional<std::string>> refusal = std::optional<std::string>();
  if (own.role == "view_only")
    refusal = std::optional<std::string>(kViewOnlyRoleText);
  else
    refusal = reconciled_refusal(connection, context, incoming);
  if (!refusal) return refusal.failure();
  if (!*refusal && own.role && !may_close_books(own.role)) {
    refusal = closed_period_refusal(connection, context, incoming, own.role);
    if (!refusal) return refusal.failure();
  }
  if (!*refusal) return OwnVerdict::Kept;
  if (auto status = take_back(connection, context, set, rows, **refusal, summary); !status) return status.failure();
  return OwnVerdict::TakenBack;
}

lib::Status replay_own_sets(db::Connection& connection, ApplyContext& context, const OwnSets& own,
                            const std::vector<PendingSet>& sets, const std::vector<OutboxRow>& rows,
                            ApplySummary& summary) {
  std::unordered_map<std::int64_t, const OutboxRow*> by_id;
  for (const OutboxRow& row : rows) by_id.emplace(row.id, &row);
  std::vector<const Keep*> keeps;
  for (const PendingSet& set : sets) {
    std::vector<const OutboxRow*> own_rows;
    for (std::int64_t id : set.ids)
      if (auto found = by_id.find(id); found != by_id.end()) own_rows.push_back(found->second);
    auto verdict = own_refusal(connection, context, own, set, own_rows, summary);
    if (!verdict) return verdict.failure();
    if (*verdict == OwnVerdict::TakenBack) continue;
    // Each set under a savepoint: one the others' changes left pointing at a
    // row that is gone (a payee deleted there) is taken back, instead of
    // failing this and every later pass.
    const std::size_t mark = context.written_mark();
    const ApplySummary summary_before = summary;
    const std::uint64_t fitted_before = context.fitted;
    if (auto status = connection.exec("SAVEPOINT own_set"); !status) return status;
    std::vector<KeptBack> kept;
    auto fitted = fit_own_protected_values(connection, context, own, own_rows, kept);
    if (!fitted) return fitted.failure();
    std::vector<const OutboxRow*> replayed;
    for (const OutboxRow& row : *fitted) replayed.push_back(&row);
    if (auto status = set_replaying(connection, true); !status) return status;
    if (auto status = apply_own_rows(connection, context, replayed); !status) return status;
    if (auto status = set_replaying(connection, false); !status) return status;
    auto broken = first_broken_reference_near(connection, context, mark);
    if (!broken) return broken.failure();
    if (*broken) {
      if (auto status = connection.exec("ROLLBACK TO own_set; RELEASE own_set"); !status) return status;
      context.forget_written_since(mark);
      summary = summary_before;
      context.fitted = fitted_before;
      if (auto status = take_back(connection, context, set, own_rows, kBrokenReferenceReason, summary); !status)
        return status;
      continue;
    }
    if (auto status = connection.exec("RELEASE own_set"); !status) return status;
    if (auto status = note_kept_back(connection, context, kept, summary); !status) return status;
    for (const Keep& keep : set.body.keep) keeps.push_back(&keep);
  }
  if (auto status = set_replaying(connection, true); !status) return status;
  for (const Keep* keep : keeps)
    if (auto status = apply_keep(connection, context, *keep); !status) return status;
  return set_replaying(connection, false);
}

}  // namespace sync_apply
