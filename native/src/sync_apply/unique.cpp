/*
 * Applies one change to its row, redirecting merged ids first and settling a clash with a unique
 * rule if the write fails. The flow starts in apply_upsert_change, which works on a resolved copy,
 * writes it and passes a failed write's error text to fit_unique_clash. That either merges the
 * incoming row into the existing one or changes a text value in the copy so the loop can write
 * again. Merges leave an alias both in the database and in the shared ApplyContext, where
 * resolve_aliases finds it for later changes.
 */
#include "sync_apply/unique.hpp"

#include <array>
#include <cctype>

#include "sync_apply/rows.hpp"

namespace sync_apply {

namespace {

// In these tables a clashing insert is taken to be the same thing entered twice and is merged; in
// other tables the value is numbered instead. The search is linear, so the order has no effect.
constexpr std::array<std::string_view, 9> kMergeTables = {
    "accounts", "bank_lines", "pay_runs", "payees", "products", "projects", "tax_rates", "tracking_categories",
    "tracking_options"};

bool is_merge_table(const std::string& table) {
  return std::find(kMergeTables.begin(), kMergeTables.end(), table) != kMergeTables.end();
}

// Accepts an optional plus sign and then 1 to 10 digits, up to 4294967295. The length limit also
// keeps the sum far from overflowing 64 bits. "+" alone and "4294967296" are refused.
bool whole_number(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.size() > 10) return false;
  std::uint64_t value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value <= 4294967295ULL;
}

// At attempt 2, a reference "INV" becomes "INV-2", while "Paper" in another column becomes "Paper
// (2)". suffix_base has to recognise both forms.
std::string numbered(const std::string& column, const std::string& base, int attempt) {
  if (column == "reference") return base + "-" + std::to_string(attempt);
  return base + " (" + std::to_string(attempt) + ")";
}

// Binds a clash column's value for the merge lookup.
void bind_for_lookup(db::Statement& statement, const Json* value) {
  // A column missing from the change is looked up as null. An unsigned number above INT64_MAX
  // can't be held as int64_t, so it goes on to the double branch.
  if (!value || value->is_null()) {
    (void)statement.bind_json(nlohmann::ordered_json(nullptr));
  } else if (value->is_number_integer() && !(value->is_number_unsigned() &&
                                              value->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))) {
    (void)statement.bind_json(nlohmann::ordered_json(value->get<std::int64_t>()));
  } else if (value->is_number()) {
    (void)statement.bind_json(nlohmann::ordered_json(value->get<double>()));
  } else if (value->is_string()) {
    (void)statement.bind_json(nlohmann::ordered_json(value->get<std::string>()));
  } else {
    (void)statement.bind_json(nlohmann::ordered_json(value->dump()));
  }
}

// Finds the row that holds the clashing values and records that the incoming id now means that
// row's id. Nothing of the incoming row is written. If id 7 clashes with a row whose id is 3, the
// alias 7 → 3 is stored and the result is Merged.
lib::Result<ClashOutcome> merge_into_existing(db::Connection& connection, ApplyContext& context, const Change& change,
                                              const std::vector<std::string>& columns) {
  std::string where;
  // IS lets a null match a null, which = would not. Columns a and b give "a IS ? AND b IS ?" with
  // each name quoted, so the values must be bound in the same order.
  for (const auto& column : columns) where += (where.empty() ? "" : " AND ") + quote_ident(column) + " IS ?";
  auto statement = context.statement(connection, "SELECT id FROM " + quote_ident(change.t) + " WHERE " + where);
  if (!statement) return statement.failure();
  for (const auto& column : columns) {
    auto found = change.v->find(column);
    bind_for_lookup(**statement, found == change.v->end() ? nullptr : &*found);
  }
  auto row = (*statement)->step();
  if (!row) return row.failure();
  if (!*row) return ClashOutcome::NotHandled;
  // The id is read before the reset, because the row's columns can't be read after it.
  const std::int64_t existing = (*statement)->column_int64(0);
  (*statement)->reset();
  auto id = change.v->find("id");
  if (id == change.v->end() || !id->is_number_integer()) return ClashOutcome::NotHandled;
  const std::int64_t incoming = id->get<std::int64_t>();
  // An alias from an id to itself would say nothing. NotHandled makes the caller return the
  // write's own error.
  if (incoming == existing) return ClashOutcome::NotHandled;
  auto alias = connection.prepare(
      "INSERT OR REPLACE INTO sync_aliases (table_name, from_id, to_id) VALUES (?, ?, ?)");
  if (!alias) return alias.failure();
  (void)alias->bind_text(1, change.t);
  (void)alias->bind_int64(2, incoming);
  (void)alias->bind_int64(3, existing);
  if (auto status = alias->run(); !status) return status.failure();
  // The context learns of the alias only once the table has it, so a failed insert leaves no
  // redirection in memory.
  context.add_alias(change.t, incoming, existing);
  return ClashOutcome::Merged;
}

}  // namespace

Json resolve_alias(const ApplyContext& context, const std::string& table, const Json& value) {
  if (!value.is_number_integer()) return value;
  // Such a number would change its value when converted to int64_t, so it is passed through
  // without a lookup.
  if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) return value;
  if (auto to = context.alias(table, value.get<std::int64_t>())) return Json(*to);
  return value;
}

// Redirects the key, the old key, the references to other tables and the row's own key column, all
// in a copy. With 7 → 3 for accounts, a change with key [7] gets key [3], and a column that
// references accounts changes from 7 to 3. The caller can compare the copy with the untouched
// original to see whether its key was redirected.
Change resolve_aliases(const ApplyContext& context, const Change& change) {
  Change out = change;
  const TableInfo* info = context.table(change.t);
  if (!info) return out;
  // An alias maps one id to another, so a key made of several columns is left as it is.
  const bool single_key = info->key_columns.size() == 1;
  auto resolve_key = [&](Json& key) {
    if (single_key && key.is_array() && key.size() == 1) key[0] = resolve_alias(context, change.t, key[0]);
  };
  resolve_key(out.k);
  if (out.ok) resolve_key(*out.ok);
  if (out.v) {
    // A reference is looked up under its parent's table and the row's own key under the table
    // itself, since the same number means different rows in each.
    for (const auto& [column, parent] : info->references)
      if (auto found = out.v->find(column); found != out.v->end()) *found = resolve_alias(context, parent, *found);
    if (single_key)
      if (auto found = out.v->find(info->key_columns.front()); found != out.v->end())
        *found = resolve_alias(context, change.t, *found);
  }
  return out;
}

std::vector<std::string> unique_clash_columns(std::string_view error) {
  constexpr std::string_view kMarker = "UNIQUE constraint failed: ";
  std::vector<std::string> columns;
  const auto at = error.find(kMarker);
  if (at == std::string_view::npos) return columns;
  std::string_view rest = error.substr(at + kMarker.size());
  for (;;) {
    const auto comma = rest.find(", ");
    // Without a further comma the count is npos, so the last piece takes all that remains. A piece
    // without a dot names no column and is skipped.
    std::string_view piece = rest.substr(0, comma);
    if (const auto dot = piece.find('.'); dot != std::string_view::npos) {
      std::string column(piece.substr(dot + 1));
      // Drops punctuation that follows the name at the end of the error text, so "t.code)" gives
      // "code".
      while (!column.empty() && !(std::isalnum(static_cast<unsigned char>(column.back())) || column.back() == '_'))
        column.pop_back();
      columns.push_back(std::move(column));
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 2);
  }
  return columns;
}

std::string fitted_text(const std::string& column, const std::string& before, const std::string& after) {
  return column + " \"" + before + "\" was already used, so this one is \"" + after + "\".";
}

// "INV-7" gives "INV" and "Paper (7)" gives "Paper", while "Blue-green" stays whole because its
// tail is no number. Only the last suffix is removed.
std::string suffix_base(const std::string& value) {
  const auto cut = value.find_last_of("- ");
  if (cut == std::string::npos) return value;
  std::string_view tail(value);
  tail.remove_prefix(cut + 1);
  while (!tail.empty() && (tail.front() == '(' || tail.front() == ')')) tail.remove_prefix(1);
  while (!tail.empty() && (tail.back() == '(' || tail.back() == ')')) tail.remove_suffix(1);
  return whole_number(tail) ? value.substr(0, cut) : value;
}

// Expects change.v to be present. TryAgain means the change now holds a new value and must be
// written again; NotHandled leaves it unaltered.
lib::Result<ClashOutcome> fit_unique_clash(db::Connection& connection, ApplyContext& context,
                                           std::optional<std::int64_t> seq, Change& change, int attempt,
                                           const std::string& error) {
  if (error.find("UNIQUE constraint failed: ") == std::string::npos) return ClashOutcome::NotHandled;
  const auto columns = unique_clash_columns(error);
  const TableInfo* info = context.table(change.t);
  // The merge's answer is final: a NotHandled from it doesn't go on to numbering.
  if (change.a == "insert" && is_merge_table(change.t) && info && info->key_columns.size() == 1 &&
      info->key_columns.front() == "id")
    return merge_into_existing(connection, context, change, columns);
  // Only text can take a number, so the first clashing column that holds a string is chosen.
  const std::string* column = nullptr;
  for (const auto& name : columns) {
    auto found = change.v->find(name);
    if (found != change.v->end() && found->is_string()) {
      column = &name;
      break;
    }
  }
  if (!column) return ClashOutcome::NotHandled;
  const std::string before = change.v->at(*column).get<std::string>();
  // At attempt 2 the value is still the user's own, so "INV-7" becomes "INV-7-2". From attempt 3
  // it ends in the number added before, which is removed first: "INV-7-3" rather than "INV-7-2-3".
  const std::string base = attempt >= 3 ? suffix_base(before) : before;
  const std::string after = numbered(*column, base, attempt);
  (*change.v)[*column] = after;
  // This runs at each attempt, so a row that needs three numbers adds three notes, each with the
  // previous attempt's value as the one before.
  context.fitted_columns[*column] = after;
  context.fitted_notes.push_back(SetNote{change.t, change.k, kNoteFitted, {*column}, before, after});
  ++context.fitted;
  std::optional<std::int64_t> row_id;
  if (auto id = change.v->find("id"); id != change.v->end() && id->is_number_integer())
    row_id = id->get<std::int64_t>();
  if (auto status = note_adjustment(connection, seq, change.t, row_id, fitted_text(*column, before, after)); !status)
    return status.failure();
  return ClashOutcome::TryAgain;
}

lib::Status apply_upsert_change(db::Connection& connection, ApplyContext& context, std::optional<std::int64_t> seq,
                                const Change& change) {
  if (!context.table(change.t))
    return lib::fail("A change to " + change.t + " isn't something this version of Wendrosil shares.");
  Change resolved = resolve_aliases(context, change);
  // The resolved key is used, so deleting a merged id deletes the row it was merged into.
  if (resolved.a == "delete") return delete_row(connection, context, resolved.t, resolved.k);
  // An insert of a row already merged into another: the merge kept the other
  // row's values, so doing the insert again (this computer's own, replayed
  // after every pull) must not overwrite them.
  if (resolved.a == "insert" && !json_equal(resolved.k, change.k)) return {};
  if (!resolved.v) return {};
  // The primary key changed, for example from [5] to [8]. The row under the old key goes first, so
  // its values can't clash with the same row written under the new key.
  if (resolved.ok && !json_equal(*resolved.ok, resolved.k))
    if (auto status = delete_row(connection, context, resolved.t, *resolved.ok); !status) return status;
  // The attempt is also the number put in the value, so it starts at 2. The first write uses the
  // values unchanged, and at most 99 writes are made.
  for (int attempt = 2; attempt <= 100; ++attempt) {
    auto written = upsert_row(connection, context, resolved.t, *resolved.v);
    if (written) return {};
    auto outcome = fit_unique_clash(connection, context, seq, resolved, attempt, written.error());
    if (!outcome) return outcome.failure();
    if (*outcome == ClashOutcome::Merged) return {};
    if (*outcome == ClashOutcome::NotHandled) return written;
  }
  return lib::fail("Couldn't fit a change to " + change.t + " into this company file.");
}

}  // namespace sync_apply
