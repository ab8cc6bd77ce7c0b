/*
 * Settles an account's ticked splits against a statement balance, and takes back the newest such
 * settlement. Finishing drops repeated ids, then inside one write starts from the latest
 * reconciliation's balance, adds each split's amount and compares the sum with the statement; only
 * then does it insert the new row and point the splits at it. Undoing clears those pointers and
 * deletes the row. Both find the latest reconciliation through the same lookup, so the row that
 * gives the next starting balance is also the one an undo removes.
 */
#include "ledger/reconcile.hpp"

#include <set>
#include <vector>

#include "app_state/app_state.hpp"
#include "ledger/closing.hpp"
#include "ledger/input.hpp"
#include "ledger/query.hpp"
#include "lib/amounts.hpp"

namespace ledger {

namespace {

// The ids in the order given, each once: a split ticked twice must neither
// count twice towards the statement nor be marked twice.
std::vector<std::int64_t> each_once(const std::vector<std::int64_t>& ids) {
  std::vector<std::int64_t> unique;
  std::set<std::int64_t> seen;
  // insert reports true only for an id not yet in the set, so 7, 3, 7 gives 7, 3.
  for (auto id : ids)
    if (seen.insert(id).second) unique.push_back(id);
  return unique;
}

// format_cents for a difference that may not fit 64 bits: a statement
// balance from the page can be any 64-bit number.
std::string magnitude_text(__int128 magnitude) {
  // The magnitude must not be negative, or the remainder would be too. 1205 splits into 12 and 5,
  // and a remainder below 10 needs the extra zero to read 12.05.
  const int cents = static_cast<int>(magnitude % 100);
  return integer_text(magnitude / 100) + (cents < 10 ? ".0" : ".") + std::to_string(cents);
}

// Checks one ticked split and answers its amount.
lib::Result<std::int64_t> cleared_amount(writes::Write& write, std::int64_t split_id, std::int64_t account_id,
                                         const std::string& statement_date) {
  auto row = query_row(write,
                       "SELECT s.account_id, s.amount, s.reconciliation_id, t.date FROM splits s "
                       "JOIN transactions t ON t.id = s.transaction_id WHERE s.id = ?",
                       params(split_id));
  if (!row) return row.failure();
  if (!*row) return lib::fail("A checked line no longer exists. Reload and try again.");
  const json& split = **row;
  if (split["account_id"] != account_id) return lib::fail("A checked line belongs to a different account.");
  // A split holds one reconciliation id, so marking it again would take it away from the statement
  // that already counted it.
  if (!split["reconciliation_id"].is_null()) return lib::fail("A checked line is already reconciled.");
  const auto date = split["date"].get<std::string>();
  // A split dated on the statement date itself still passes.
  if (date > statement_date) return lib::fail("A checked line is dated " + date + ", after the statement date.");
  return split["amount"].get<std::int64_t>();
}

lib::Result<json> finish(writes::Write& write, std::int64_t account_id, const std::string& statement_date,
                         std::int64_t statement_balance, const std::vector<std::int64_t>& split_ids) {
  auto latest = latest_reconciliation(write, account_id);
  if (!latest) return latest.failure();
  // The same statement date again is fine: a statement reconciled in two goes.
  if (*latest && statement_date < (*latest)->statement_date)
    return lib::fail("This account is already reconciled through " + (*latest)->statement_date + ".");

  // Wider than 64 bits, so that neither this sum nor the difference below overflows for an extreme
  // balance. A first reconciliation starts at 0; after one that ended at 75000, a single split of
  // -1205 gives 73795.
  __int128 cleared = *latest ? (*latest)->statement_balance : 0;
  // Every split is checked before anything is stored. An empty list is accepted and leaves the sum
  // at the last balance.
  for (auto split_id : split_ids) {
    auto amount = cleared_amount(write, split_id, account_id, statement_date);
    if (!amount) return amount.failure();
    cleared += *amount;
  }
  if (cleared != statement_balance) {
    // Subtracts the smaller from the larger, because magnitude_text needs a value that isn't
    // negative: 73795 against 75000 gives 1205 either way round.
    const __int128 off = cleared > statement_balance ? cleared - statement_balance : statement_balance - cleared;
    return lib::fail("The cleared lines don't add up to the statement balance yet (off by " +
                     magnitude_text(off) + ").");
  }
  // Cleared lines in range may still add up beyond it; such a balance can't be
  // kept as the next statement's start.
  if (!lib::cents_in_range(statement_balance)) return lib::fail(lib::kAmountTooLargeText);

  auto id = writes::new_id(write, "reconciliations");
  if (!id) return id.failure();
  if (auto made = execute(write,
                          "INSERT INTO reconciliations (id, account_id, statement_date, statement_balance) "
                          "VALUES (?, ?, ?, ?)",
                          params(*id, account_id, statement_date, statement_balance));
      !made)
    return made.failure();
  // The splits are marked after the row exists, with the id taken for it above. A failure here
  // comes after the insert, so it has to be returned for the write as a whole to fail.
  for (auto split_id : split_ids)
    if (auto marked = execute(write, "UPDATE splits SET reconciliation_id = ? WHERE id = ?", params(*id, split_id));
        !marked)
      return marked.failure();
  return json(*id);
}

}  // namespace

// Two reconciliations can share a statement date, since finish accepts the same date again. The
// higher id then counts as the newest, both for the next starting balance and for undo.
lib::Result<std::optional<Reconciliation>> latest_reconciliation(writes::Write& write, std::int64_t account_id) {
  auto row = query_row(write,
                       "SELECT id, statement_date, statement_balance FROM reconciliations WHERE account_id = ? "
                       "ORDER BY statement_date DESC, id DESC LIMIT 1",
                       params(account_id));
  if (!row) return row.failure();
  if (!*row) return std::optional<Reconciliation>();
  const json& values = **row;
  return std::optional<Reconciliation>(Reconciliation{values["id"].get<std::int64_t>(),
                                                      values["statement_date"].get<std::string>(),
                                                      values["statement_balance"].get<std::int64_t>()});
}

lib::Result<json> finish_reconciliation(app_state::AppState& app, const lib::Args& args) {
  auto pool = writes::write_pool(app);
  if (!pool) return pool.failure();
  const auto statement_date = args.text("statementDate");
  // Compared as text with transaction dates below: only a real day compares
  // as a day.
  if (!is_calendar_date(statement_date)) return lib::fail(kChooseDateText);
  const auto account_id = args.integer("accountId");
  const auto statement_balance = args.integer("statementBalance");
  // Repeats must go before finish sees the list: it checks all the splits before marking one, so a
  // split of 50000 given twice would pass as unreconciled both times and add 100000.
  const auto split_ids = each_once(args.integers("splitIds"));
  return writes::in_write(app.sync_wake, *pool, [&](writes::Write& write) {
    return finish(write, account_id, statement_date, statement_balance, split_ids);
  });
}

lib::Result<json> undo_reconciliation(app_state::AppState& app, const lib::Args& args) {
  const auto account_id = args.integer("accountId");
  return writes::gated_write(app, [&](writes::Write& write) -> lib::Result<json> {
    auto latest = latest_reconciliation(write, account_id);
    if (!latest) return latest.failure();
    if (!*latest) return lib::fail("This account has no reconciliations to undo.");
    const auto id = (*latest)->id;
    // The splits are released while the row they name still exists. With the id back to NULL,
    // cleared_amount accepts them for a later reconciliation.
    if (auto cleared = execute(write, "UPDATE splits SET reconciliation_id = NULL WHERE reconciliation_id = ?",
                               params(id));
        !cleared)
      return cleared.failure();
    // With this row gone the next older one becomes the latest, so repeating the command steps
    // back one reconciliation at a time.
    if (auto gone = execute(write, "DELETE FROM reconciliations WHERE id = ?", params(id)); !gone)
      return gone.failure();
    return json(nullptr);
  });
}

}  // namespace ledger
