/*
 * Decides how much of an incoming change set may be written to this database, then writes that
 * much. check_change drives it: the role is tested first, then reconciled lines, then the closed
 * period for roles that may not close the books, and a refusal at any of these stages stores a
 * note instead of the set's rows. The refusal checks compare the set with the rows as stored, so
 * they have to run before the first change is applied. A set that passes is applied change by
 * change, with extra filters for senders who aren't owner or admin, followed by its keep entries
 * and the sender's own notes. Notes written along the way are counted in the shared ApplySummary.
 */
#include "sync_apply/rules.hpp"

#include <unordered_set>

#include "sync/tables.hpp"
#include "sync_apply/outbox.hpp"
#include "sync_apply/protected_values.hpp"
#include "sync_apply/rows.hpp"
#include "sync_apply/unique.hpp"

namespace sync_apply {

namespace {

constexpr const char* kReconciledLineText =
    "it would change a line that's already reconciled (undo that reconciliation first).";
constexpr const char* kReconciledDateText =
    "it would change the date of a transaction that's already reconciled (undo that reconciliation first).";

std::string author_of(const IncomingSet& set) { return set.user_name ? *set.user_name : "Someone"; }

// None covers a change without values, an absent column, and a null, text or real value alike, so
// 5 is returned but 5.0 is not. Callers read none as "not carried by this change".
std::optional<std::int64_t> integer_member(const Change& change, const char* column) {
  if (!change.v) return std::nullopt;
  auto found = change.v->find(column);
  if (found == change.v->end() || !found->is_number_integer()) return std::nullopt;
  return found->get<std::int64_t>();
}

// Follows the same rule as integer_member: only a JSON string counts, and a null reads like a
// column that isn't there.
std::optional<std::string> text_member(const Change& change, const char* column) {
  if (!change.v) return std::nullopt;
  auto found = change.v->find(column);
  if (found == change.v->end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// The note goes under "sync" with no row id because it concerns the whole set. Success means the
// skip has been recorded, so callers return this status as the result of the set; it fails only
// when the note can't be stored.
lib::Status note_skipped_set(db::Connection& connection, const IncomingSet& set, const std::string& reason,
                             ApplySummary& summary) {
  auto status = note_adjustment(connection, set.seq, "sync", std::nullopt,
                                "A change from " + author_of(set) + " was skipped: " + reason);
  if (status) ++summary.noted_rows;
  return status;
}

// What must stay the same about a reconciled line. The split's id is left out on purpose of the
// comparison: two splits with different ids are equal when reconciliation, account and amount
// match, which lets one stand in for the other.
struct ReconciledLine {
  std::int64_t reconciliation, account, amount;
  bool operator==(const ReconciledLine&) const = default;
};

// None stands for two cases, no split with this id and a split whose reconciliation_id is NULL.
// Neither is protected, so the caller needn't tell them apart.
lib::Result<std::optional<ReconciledLine>> stored_reconciled_line(db::Connection& connection, ApplyContext& context,
                                                                  std::int64_t id) {
  auto statement =
      context.statement(connection, "SELECT reconciliation_id, account_id, amount FROM splits WHERE id = ?");
  if (!statement) return statement.failure();
  (void)(*statement)->bind_int64(1, id);
  auto row = (*statement)->step();
  if (!row) return row.failure();
  std::optional<ReconciledLine> line;
  if (*row && !(*statement)->column_is_null(0))
    line = ReconciledLine{(*statement)->column_int64(0), (*statement)->column_int64(1),
                          (*statement)->column_int64(2)};
  (*statement)->reset();
  return line;
}

// True when the split update only sets what it already holds, billing aside:
// billing a closed period's line to an invoice stays allowed.
lib::Result<bool> only_billing_changes(db::Connection& connection, const Change& change) {
  const auto id = key_id(change.k);
  if (change.t != "splits" || change.a != "update" || !id || !change.v) return false;
  std::vector<std::string> columns;
  for (auto it = change.v->begin(); it != change.v->end(); ++it) columns.push_back(it.key());
  // An update that names no column changes nothing, so it counts as harmless.
  if (columns.empty()) return true;
  // The SQL text varies with the columns the change carries. Having SQLite build a JSON object
  // from the stored row lets both sides be compared as JSON values, under json_equal's strict
  // typing.
  auto statement = connection.prepare("SELECT json_object(" + json_object_arguments(columns) +
                                      ") FROM splits WHERE id = ?");
  if (!statement) return statement.failure();
  (void)statement->bind_int64(1, *id);
  auto row = statement->step();
  if (!row) return row.failure();
  // With no stored row there is nothing to compare, so the change stays subject to the
  // closed-period check.
  if (!*row) return false;
  auto stored = parse_row_values(statement->column_text(0));
  if (!stored) return false;
  // Against a stored amount of 500, an update to amount 500 and billed_invoice_id 9 passes, since
  // the billing column is skipped and the amount is equal. With amount 501 it returns false.
  for (auto it = change.v->begin(); it != change.v->end(); ++it) {
    if (it.key() == "billed_invoice_id") continue;
    auto here = stored->find(it.key());
    if (here == stored->end() || !json_equal(*it, *here)) return false;
  }
  return true;
}

// The notes the sending computer's own rules left on its rows: written here
// too, so every computer that applies the set notes the same. A note of a
// kind this version doesn't know, or that doesn't fit the set, is passed
// over.
lib::Status note_what_the_sender_noted(db::Connection& connection, ApplyContext& context, const IncomingSet& set,
                                       bool owner, ApplySummary& summary) {
  for (const SetNote& note : set.notes) {
    if (!context.table(note.t)) continue;
    const auto id = key_id(note.k);
    // The sender's id is resolved through the aliases first, so the note is attached to the id the
    // row goes by here. A key without a usable id still gets its note, only without a row.
    const std::optional<std::int64_t> row_id =
        id ? std::optional<std::int64_t>(resolve_alias(context, note.t, Json(*id)).get<std::int64_t>()) : std::nullopt;
    std::string detail;
    // A fitted note describes one number before and after, so it needs exactly one column and both
    // values; anything less is passed over.
    if (note.n == kNoteFitted && note.c.size() == 1 && note.was && note.now) {
      detail = fitted_text(note.c.front(), *note.was, *note.now);
    } else if (note.n == kNoteKept && !owner) {
      // The column names come from the sender, so only those this computer also holds to be
      // protected are reported. If none is left, no note is written.
      std::vector<std::string> columns;
      for (const auto& column : note.c)
        if (is_protected_column(note.t, column)) columns.push_back(column);
      if (columns.empty()) continue;
      auto numbers = kept_back_numbers(connection, context, note.t, row_id, columns, std::nullopt);
      if (!numbers) return numbers.failure();
      detail = author_of(set) + " isn't an owner or admin, so their change to the " + *numbers +
               " was kept back; the rest was applied.";
    } else {
      continue;
    }
    if (auto status = note_adjustment(connection, set.seq, note.t, row_id, detail); !status) return status;
    ++summary.noted_rows;
  }
  return {};
}

}  // namespace

bool is_owner_or_admin(const std::optional<std::string>& role) {
  return role && (*role == "owner" || *role == "admin");
}

// Unlike is_owner_or_admin, a missing role counts as allowed here. check_change has already turned
// away a set without a role before it asks this.
bool may_close_books(const std::optional<std::string>& role) {
  return !role || *role == "owner" || *role == "admin" || *role == "accountant";
}

// Looks over the whole set before judging single changes: first which reconciliations it deletes,
// then which reconciled lines it carries. The outcome therefore doesn't depend on the order of the
// changes. It applies to every role, owners included.
lib::Result<std::optional<std::string>> reconciled_refusal(db::Connection& connection, ApplyContext& context,
                                                           const IncomingSet& set) {
  // A reconciliation deleted by the same set no longer protects its lines or the dates of their
  // transactions.
  std::unordered_set<std::int64_t> deleted_reconciliations;
  for (const Change& change : set.changes)
    if (change.t == "reconciliations" && change.a == "delete")
      if (auto id = key_id(change.k)) deleted_reconciliations.insert(*id);
  // Lines the set itself writes with all three values present. They are held as optionals so that
  // one can be blanked once it has been used to justify a delete.
  std::vector<std::optional<ReconciledLine>> carried;
  for (const Change& change : set.changes) {
    if (change.t != "splits" || change.a == "delete") continue;
    auto reconciliation = integer_member(change, "reconciliation_id");
    auto account = integer_member(change, "account_id");
    auto amount = integer_member(change, "amount");
    if (reconciliation && account && amount) carried.push_back(ReconciledLine{*reconciliation, *account, *amount});
  }
  for (const Change& change : set.changes) {
    const auto id = key_id(change.k);
    if (change.t != "splits" || !id) continue;
    auto stored = stored_reconciled_line(connection, context, *id);
    if (!stored) return stored.failure();
    // A split that isn't stored, or isn't reconciled, can be written or deleted freely as far as
    // this rule goes.
    if (!*stored || deleted_reconciliations.contains((*stored)->reconciliation)) continue;
    const ReconciledLine& line = **stored;
    if (change.a == "delete") {
      // A delete is allowed when the set carries an equal line elsewhere. If split 10 is stored as
      // reconciliation 3, account 40, amount 500, deleting it passes when the set writes split 22
      // with 3, 40, 500; deleting a second such split needs a second carried line.
      auto match = std::find(carried.begin(), carried.end(), std::optional<ReconciledLine>(line));
      if (match == carried.end()) return std::optional<std::string>(kReconciledLineText);
      match->reset();  // each carried line allows one delete
      continue;
    }
    // An empty optional never equals a number, so a change to a reconciled line passes only if it
    // carries all three columns with their stored values. Leaving one out refuses the set just as
    // a different value does.
    const bool same = integer_member(change, "reconciliation_id") == line.reconciliation &&
                      integer_member(change, "account_id") == line.account &&
                      integer_member(change, "amount") == line.amount;
    if (!same) return std::optional<std::string>(kReconciledLineText);
  }
  for (const Change& change : set.changes) {
    const auto id = key_id(change.k);
    const auto date = text_member(change, "date");
    if (change.t != "transactions" || change.a == "delete" || !id || !date) continue;
    // Gives one row for each reconciled line of the transaction, and none when it has no such
    // line, in which case any date is accepted.
    auto statement = context.statement(
        connection,
        "SELECT t.date, s.reconciliation_id FROM splits s JOIN transactions t ON t.id = s.transaction_id "
        "WHERE s.transaction_id = ? AND s.reconciliation_id IS NOT NULL");
    if (!statement) return statement.failure();
    (void)(*statement)->bind_int64(1, *id);
    for (;;) {
      auto row = (*statement)->step();
      if (!row) return row.failure();
      if (!*row) break;
      // Sending the stored date again is fine. For a different date, every reconciliation behind
      // the transaction's lines must be deleted by this set; a single one that remains is enough
      // to refuse. The statement is reset because the loop is left in the middle of its rows.
      if ((*statement)->column_text(0) != *date &&
          !deleted_reconciliations.contains((*statement)->column_int64(1))) {
        (*statement)->reset();
        return std::optional<std::string>(kReconciledDateText);
      }
    }
  }
  return std::optional<std::string>();
}

// The role is used only to word the refusal. Who is exempt from the closed period is decided by
// the caller, through may_close_books.
lib::Result<std::optional<std::string>> closed_period_refusal(db::Connection& connection, ApplyContext& context,
                                                              const IncomingSet& set,
                                                              const std::optional<std::string>& role) {
  // Any change to this setting is refused, whatever its action or value, and before the stored
  // date is read, so it also holds while no closing date is set.
  for (const Change& change : set.changes)
    if (change.t == "settings" && change.k.is_array() && !change.k.empty() && change.k.front() == "closing_date")
      return std::optional<std::string>("only an owner, admin or accountant can change the closing date, and "
                                        "they're a " +
                                        (role ? *role : std::string("their role")) + ".");
  auto closing = connection.query_value("SELECT value FROM settings WHERE key = 'closing_date'");
  if (!closing) return closing.failure();
  if (!closing->is_string()) return std::optional<std::string>();
  const std::string closed = closing->get<std::string>();
  // A blank text means no period is closed, just like a missing setting.
  if (closed.find_first_not_of(" \t\r\n") == std::string::npos) return std::optional<std::string>();
  const std::string closed_text = "it's dated in a closed period (the books are closed through " + closed + ").";
  for (const Change& change : set.changes) {
    const auto id = key_id(change.k);
    const auto type = text_member(change, "type");
    if (change.t != "accounts" || change.a == "delete" || !id || !type) continue;
    // Changing an account's type would alter figures of the closed period without touching any
    // transaction in it. Because of IS NOT, a change that repeats the stored type finds nothing
    // and passes, as does an account used only after the closing date.
    auto statement = context.statement(
        connection,
        "SELECT EXISTS (SELECT 1 FROM accounts a JOIN splits s ON s.account_id = a.id JOIN transactions t ON "
        "t.id = s.transaction_id WHERE a.id = ?1 AND a.type IS NOT ?2 AND t.date <= ?3)");
    if (!statement) return statement.failure();
    (void)(*statement)->bind_int64(1, *id);
    (void)(*statement)->bind_text(2, *type);
    (void)(*statement)->bind_text(3, closed);
    auto row = (*statement)->step();
    if (!row) return row.failure();
    const bool used = *row && (*statement)->column_int64(0) != 0;
    (*statement)->reset();
    if (used)
      return std::optional<std::string>(
          "it changes the type of an account used in a closed period (the books are closed through " + closed +
          ").");
  }
  // Checks the dates the set brings in. The comparison is of text, so it relies on year-first
  // dates of fixed width, and the closing day itself is closed: with 2024-03-31, a date of
  // 2024-03-31 is refused and 2024-04-01 passes.
  for (const Change& change : set.changes)
    if (change.t == "transactions")
      if (auto date = text_member(change, "date"); date && *date <= closed)
        return std::optional<std::string>(closed_text);
  // Holds the changes that still count once updates touching only a split's billing are left out,
  // so that touched_transactions doesn't see those.
  IncomingSet counted;
  for (const Change& change : set.changes) {
    auto billing_only = only_billing_changes(connection, change);
    if (!billing_only) return billing_only.failure();
    if (!*billing_only) counted.changes.push_back(change);
  }
  // Checks the dates already stored, which catches what the check above can't: deleting a closed
  // transaction, changing its lines, or moving it from 2024-03-10 to 2024-04-15. A transaction not
  // stored yet has no date here and passes. Invoices are left out, so applying a payment doesn't
  // count as touching the invoice it pays.
  for (std::int64_t id : touched_transactions({&counted}, false)) {
    auto statement = context.statement(connection, "SELECT date FROM transactions WHERE id = ?");
    if (!statement) return statement.failure();
    (void)(*statement)->bind_int64(1, id);
    auto row = (*statement)->step();
    if (!row) return row.failure();
    const bool closed_date = *row && (*statement)->column_text(0) <= closed;
    (*statement)->reset();
    if (closed_date) return std::optional<std::string>(closed_text);
  }
  return std::optional<std::string>();
}

// Finds the transaction behind each change, either from the key of a transactions row or from the
// column in which a dependent row names its transaction.
std::vector<std::int64_t> touched_transactions(const std::vector<const IncomingSet*>& sets, bool with_invoices) {
  std::vector<std::int64_t> ids;
  std::unordered_set<std::int64_t> seen;
  auto add = [&](std::int64_t id) {
    if (seen.insert(id).second) ids.push_back(id);
  };
  for (const IncomingSet* set : sets)
    for (const Change& change : set->changes) {
      if (change.t == "transactions") {
        if (auto id = key_id(change.k)) add(*id);
        continue;
      }
      // The registry's doc entry says where that column is: "transactions.transaction_id" would
      // mean the change's transaction_id value is the transaction's id. Tables whose doc has
      // another prefix, or nothing after it, are passed over, and so are changes that carry no
      // values.
      const syncing::SharedTable* entry = syncing::find_shared_table(change.t);
      constexpr std::string_view kPrefix = "transactions.";
      if (!entry || !entry->doc || entry->doc->size() <= kPrefix.size() || entry->doc->rfind(kPrefix, 0) != 0 ||
          !change.v)
        continue;
      const std::string column = entry->doc->substr(kPrefix.size());
      if (auto id = integer_member(change, column.c_str())) add(*id);
      // A payment application involves two transactions, the one named by its doc column and the
      // invoice it is applied to; the second is added only on request.
      if (with_invoices && change.t == "payment_applications")
        if (auto invoice = integer_member(change, "invoice_id")) add(*invoice);
    }
  return ids;
}

// Keeps the order of the changes and, unlike touched_transactions, lists an id again if several
// changes name it.
std::vector<std::int64_t> transactions_with_action(const std::vector<Change>& changes, std::string_view action) {
  std::vector<std::int64_t> ids;
  for (const Change& change : changes)
    if (change.t == "transactions" && change.a == action)
      if (auto id = key_id(change.k)) ids.push_back(*id);
  return ids;
}

lib::Status check_change(db::Connection& connection, ApplyContext& context, const IncomingSet& set,
                         ApplySummary& summary) {
  // A set the server gave no role for is not taken as the owner's: that would
  // leave every access right unchecked. A View only person changes nothing.
  if (!set.role) return note_skipped_set(connection, set, kNoRoleText, summary);
  if (*set.role == "view_only") return note_skipped_set(connection, set, kViewOnlyRoleText, summary);
  const bool owner = is_owner_or_admin(set.role);
  auto reconciled = reconciled_refusal(connection, context, set);
  if (!reconciled) return reconciled.failure();
  if (*reconciled) return note_skipped_set(connection, set, **reconciled, summary);
  if (!may_close_books(set.role)) {
    auto closed = closed_period_refusal(connection, context, set, set.role);
    if (!closed) return closed.failure();
    if (*closed) return note_skipped_set(connection, set, **closed, summary);
  }
  const std::string author = author_of(set);
  for (const Change& change : set.changes) {
    // For an owner or admin the changes are applied as they came; the filters below are for the
    // other roles.
    if (owner) {
      if (auto status = apply_upsert_change(connection, context, set.seq, change); !status) return status;
      continue;
    }
    // From here on the filtered change takes the place of the original: the later checks and the
    // write must all use it, or the numbers held back would be stored after all.
    auto kept = keep_protected_numbers(connection, context, set.seq, author, change, summary);
    if (!kept) return kept.failure();
    auto skipped = skip_ach_settings(connection, set.seq, author, *kept, summary);
    if (!skipped) return skipped.failure();
    if (*skipped) continue;
    // This has to be asked before the change is applied, while the stored row still has its old
    // bank details. The note itself is written only after the change has gone in.
    auto payee = bank_details_changed(connection, context, *kept);
    if (!payee) return payee.failure();
    if (auto status = apply_upsert_change(connection, context, set.seq, *kept); !status) return status;
    if (*payee) {
      if (auto status = note_adjustment(connection, set.seq, kept->t, key_id(kept->k),
                                        author + " changed the bank details for " + **payee +
                                            ". Check them before the next payment.");
          !status)
        return status;
      ++summary.noted_rows;
    }
  }
  // Keep entries follow once all changes are in, and they are applied for every role that got this
  // far.
  for (const Keep& keep : set.keep)
    if (auto status = apply_keep(connection, context, keep); !status) return status;
  // Comes last, so the texts are built from the rows as the set left them. A note that can't be
  // stored makes the whole call fail.
  return note_what_the_sender_noted(connection, context, set, owner, summary);
}

}  // namespace sync_apply
