/*
 * Compares the protected and bank columns of a change with the values stored in this database, so
 * that numbers can be put back, left out, named or flagged. A fixed list says which columns count
 * in which tables, and a change to another table passes untouched. Stored values are read by the
 * row's key as one JSON object, where a missing row or column counts as null. The comparisons must
 * run before the change is written, because afterwards the stored and sent values no longer show
 * what differed.
 */
#include "sync_apply/protected_values.hpp"

#include <algorithm>
#include <vector>

#include "sync_apply/rows.hpp"

namespace sync_apply {

namespace {

// The two lists serve different rules: protected_columns decides which numbers are put back,
// bank_columns which differences flag a new place of payment. A column may be in both, as
// bank_account is for payees, and an empty list turns its rule off, as for ach_settings.
struct GuardedTable {
  const char* table;
  const char* key_column;
  std::vector<std::string> protected_columns;  // ach_batches.contents is not compared
  std::vector<std::string> bank_columns;
};

const std::vector<GuardedTable>& guarded_tables() {
  static const std::vector<GuardedTable> tables = {
      {"payees", "id", {"tax_id", "bank_account"}, {"bank_routing", "bank_account", "bank_type"}},
      {"employees",
       "payee_id",
       {"ssn", "deposit_account", "deposit2_account"},
       {"deposit_routing", "deposit_account", "deposit_type", "deposit_amount", "deposit2_routing",
        "deposit2_account", "deposit2_type"}},
      {"ach_settings", "account_id", {"offset_account"}, {}},
  };
  return tables;
}

// Null means the table has no rule. The pointer leads into the static list, so it stays valid
// across calls.
const GuardedTable* guarded(const std::string& table) {
  for (const auto& entry : guarded_tables())
    if (table == entry.table) return &entry;
  return nullptr;
}

// The stored values of these columns for one row; an empty object when the
// row isn't stored here.
lib::Result<Json> stored_values(db::Connection& connection, ApplyContext& context, const GuardedTable& table,
                                const std::vector<std::string>& columns, std::optional<std::int64_t> id) {
  // Without an integer key there is no row to look up, so each non-null value compared with this
  // empty object counts as different.
  if (!id) return Json::object();
  auto statement = context.statement(connection, "SELECT json_object(" + json_object_arguments(columns) + ") FROM " +
                                                     quote_ident(table.table) + " WHERE " +
                                                     quote_ident(table.key_column) + " = ?");
  if (!statement) return statement.failure();
  (void)(*statement)->bind_int64(1, *id);
  auto row = (*statement)->step();
  if (!row) return row.failure();
  if (!*row) return Json::object();
  // Parsed before the reset, since SQLite may drop a column's text once its statement is reset.
  auto values = parse_row_values((*statement)->column_text(0));
  (*statement)->reset();
  return values ? *values : Json::object();
}

// Null means the name is absent, while a stored null comes back as a pointer to a JSON null. The
// pointer is good only as long as the object lives unchanged.
const Json* member(const Json& object, const std::string& name) {
  auto found = object.find(name);
  return found == object.end() ? nullptr : &*found;
}

// A protected column as the screens name the number it holds.
std::string number_words(const std::string& column) {
  if (column == "tax_id") return "tax ID";
  if (column == "bank_account") return "bank account number";
  if (column == "ssn") return "SSN";
  if (column == "deposit_account") return "direct deposit account number";
  if (column == "deposit2_account") return "second direct deposit account number";
  if (column == "offset_account") return "ACH offset account number";
  return column;
}

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& words) {
  std::string text;
  // With three words the joints are "", ", " and " and ", giving "SSN, tax ID and bank account
  // number"; with two, the second is already the last and gets " and ".
  for (std::size_t i = 0; i < words.size(); ++i)
    text += (i == 0 ? "" : i + 1 == words.size() ? " and " : ", ") + words[i];
  return text;
}

}  // namespace

std::vector<std::string> protected_columns_held(const Change& change) {
  std::vector<std::string> held;
  const GuardedTable* table = guarded(change.t);
  if (!table || !change.v) return held;
  // Presence is what counts: a column sent as null is held too, since applying it would clear the
  // stored number.
  for (const auto& column : table->protected_columns)
    if (change.v->contains(column)) held.push_back(column);
  return held;
}

lib::Result<std::vector<std::string>> protected_columns_changed(db::Connection& connection, ApplyContext& context,
                                                                const Change& change) {
  std::vector<std::string> changed;
  const auto held = protected_columns_held(change);
  if (held.empty()) return changed;
  // guarded() can't be null here, because only a guarded table yields held columns.
  auto stored = stored_values(connection, context, *guarded(change.t), held, key_id(change.k));
  if (!stored) return stored.failure();
  for (const auto& column : held) {
    const Json* here = member(*stored, column);
    // A null sent for a row that isn't stored is no change, but a number sent for it is.
    if (!json_equal(change.v->at(column), here ? *here : Json(nullptr))) changed.push_back(column);
  }
  return changed;
}

Change without_protected_values(const Change& change) {
  Change kept = change;
  // Erasing differs from setting null: upsert_row writes only the columns present, so an erased
  // one keeps its stored value. The loop runs only when the change has values, which makes the
  // access to v valid.
  for (const auto& column : protected_columns_held(change)) kept.v->erase(column);
  return kept;
}

lib::Result<std::string> kept_back_numbers(db::Connection& connection, ApplyContext& context,
                                           const std::string& table, std::optional<std::int64_t> id,
                                           const std::vector<std::string>& columns,
                                           const std::optional<Json>& values) {
  std::vector<std::string> words;
  for (const auto& column : columns) words.push_back(number_words(column));
  std::optional<std::string> name;
  // employees is keyed by payee_id, so the same id finds the name in payees for an employee as for
  // a payee.
  if (id) {
    auto statement = context.statement(connection, "SELECT name FROM payees WHERE id = ?");
    if (!statement) return statement.failure();
    (void)(*statement)->bind_int64(1, *id);
    auto row = (*statement)->step();
    if (!row) return row.failure();
    if (*row) name = (*statement)->column_text(0);
    (*statement)->reset();
  }
  // A row not stored here yet can still be named from its own values, and the general words come
  // last.
  if (!name && values)
    if (const Json* own = member(*values, "name"); own && own->is_string()) name = own->get<std::string>();
  if (!name) name = table == "employees" ? "an employee" : "a payee";
  return listed(words) + " of " + *name;
}

bool is_protected_column(const std::string& table, const std::string& column) {
  const GuardedTable* entry = guarded(table);
  return entry && std::find(entry->protected_columns.begin(), entry->protected_columns.end(), column) !=
                      entry->protected_columns.end();
}

// The notes say the author isn't an owner or admin, but nothing here looks that up: the caller
// must know it before calling.
lib::Result<Change> keep_protected_numbers(db::Connection& connection, ApplyContext& context,
                                           std::optional<std::int64_t> seq, const std::string& author,
                                           const Change& change, ApplySummary& summary) {
  const GuardedTable* table = guarded(change.t);
  if (!table || !change.v) return change;
  bool holds_any = false;
  for (const auto& column : table->protected_columns) holds_any = holds_any || change.v->contains(column);
  if (!holds_any) return change;
  const auto id = key_id(change.k);
  auto stored = stored_values(connection, context, *table, table->protected_columns, id);
  if (!stored) return stored.failure();
  Change kept = change;
  bool differed = false;
  for (const auto& column : table->protected_columns) {
    auto sent = kept.v->find(column);
    if (sent == kept.v->end()) continue;
    const Json* here = member(*stored, column);
    const Json stored_value = here ? *here : Json(nullptr);
    // Compared before it is overwritten, or no difference would ever show. If "A" is stored and
    // "B" sent, differed is set and "A" goes on in the change; for a row not stored here the value
    // becomes null.
    if (!json_equal(*sent, stored_value)) differed = true;
    *sent = stored_value;
  }
  // One note covers the change however many columns differed, and values equal to the stored ones
  // leave no note.
  if (differed) {
    if (auto status = note_adjustment(connection, seq, change.t, id,
                                      author + " isn't an owner or admin, so their change to protected numbers (SSN, "
                                               "tax ID or bank account) was skipped; the rest was applied.");
        !status)
      return status.failure();
    ++summary.noted_rows;
  }
  return kept;
}

lib::Result<bool> skip_ach_settings(db::Connection& connection, std::optional<std::int64_t> seq,
                                    const std::string& author, const Change& change, ApplySummary& summary) {
  if (change.t != "ach_settings") return false;
  if (auto status = note_adjustment(connection, seq, change.t, key_id(change.k),
                                    author + " isn't an owner or admin, so their change to the company's ACH "
                                             "settings was skipped.");
      !status)
    return status.failure();
  ++summary.noted_rows;
  return true;
}

std::optional<std::string> bank_detail_display(const std::string& column, const Json* value) {
  if (!value || value->is_null()) return std::nullopt;
  std::string text = value->is_string() ? value->get<std::string>() : value->dump();
  const bool account = column.size() >= 8 && column.compare(column.size() - 8, 8, "_account") == 0;
  // Other columns are compared whole, a number by its JSON text, so a deposit_amount of 250
  // becomes "250".
  if (!account) return text;
  // For a value with this prefix only the part after the last colon counts: "enc1:x:1234" gives
  // "1234", and a plain "9991234" gives the same through the cut to four characters below.
  if (text.rfind("enc1:", 0) == 0) text = text.substr(text.find_last_of(':') + 1);
  return text.size() <= 4 ? text : text.substr(text.size() - 4);
}

lib::Result<std::optional<std::string>> bank_details_changed(db::Connection& connection, ApplyContext& context,
                                                             const Change& change) {
  const GuardedTable* table = guarded(change.t);
  const auto id = key_id(change.k);
  if (!table || table->bank_columns.empty() || !change.v || !id) return std::optional<std::string>();
  auto stored = stored_values(connection, context, *table, table->bank_columns, id);
  if (!stored) return stored.failure();
  bool changed = false;
  for (const auto& column : table->bank_columns) {
    auto sent = bank_detail_display(column, member(*change.v, column));
    // A column that is absent or null in the change is passed over; only a value it sets can raise
    // the flag.
    if (!sent) continue;
    auto here = bank_detail_display(column, member(*stored, column));
    // Nothing stored counts as different, so a new row with bank details is flagged. One
    // difference is enough, since the answer is only a name.
    if (!here || *here != *sent) {
      changed = true;
      break;
    }
  }
  if (!changed) return std::optional<std::string>();
  auto name = context.statement(connection, "SELECT name FROM payees WHERE id = ?");
  if (!name) return name.failure();
  (void)(*name)->bind_int64(1, *id);
  auto row = (*name)->step();
  if (!row) return row.failure();
  // The stored name is preferred to the one in the change, so a change that also renames the payee
  // is reported under the name known here.
  if (*row) {
    std::string found = (*name)->column_text(0);
    (*name)->reset();
    return std::optional<std::string>(found);
  }
  if (const Json* own = member(*change.v, "name"); own && own->is_string())
    return std::optional<std::string>(own->get<std::string>());
  return std::optional<std::string>("a vendor");
}

}  // namespace sync_apply
