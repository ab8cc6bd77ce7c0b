/*
 * Brings change sets from other computers into the company file and puts this computer's unsent
 * changes back on top of them, all in one transaction. Sets that came back from this computer are
 * confirmed first, which takes them out of the outbox. The changes still unsent are then undone,
 * the other computers' sets applied in the order given, and the unsent ones replayed. Balances and
 * references are checked on the result. A failure that reaches the top returns before the commit;
 * with isolation on, a set that can't be applied is noted and skipped instead.
 */
#include "sync_apply/apply.hpp"

#include <unordered_map>
#include <unordered_set>

#include "db/transaction.hpp"
#include "sync_apply/outbox.hpp"
#include "sync_apply/own_sets.hpp"
#include "sync_apply/rows.hpp"
#include "sync_apply/rules.hpp"

namespace sync_apply {

namespace {

// What each step of one call works on. These are references to locals of in_apply_transaction, so
// a Call must not outlive the body it is passed to.
struct Call {
  db::Connection& connection;
  ApplyContext& context;
  ApplySummary& summary;
};

// Needs a set whose problem is filled in, since it is dereferenced unchecked. The set is noted but
// not marked as received.
lib::Status note_unusable(Call& call, const IncomingSet& set) {
  auto status = note_adjustment(call.connection, set.seq, "sync", std::nullopt, *set.problem);
  if (status) ++call.summary.noted_rows;
  return status;
}

// Handles the sets this computer sent itself, now returned with a seq. It must run before the
// unsent changes are undone: around_own_changes reads the outbox afresh, and a confirmed set still
// in it would be undone and replayed as if unsent.
lib::Status confirm_own_sets(Call& call, const std::vector<IncomingSet>& sets, std::int64_t device) {
  auto pending = pending_sets(call.connection);
  if (!pending) return pending.failure();
  std::unordered_map<std::string, const PendingSet*> by_key;
  // The map points into the pending list, which stays unchanged for the whole loop.
  for (const PendingSet& set : *pending) by_key.emplace(set.key, &set);
  for (const IncomingSet& set : sets) {
    if (set.device != device) continue;
    if (set.problem) {
      if (auto status = note_unusable(call, set); !status) return status;
      continue;
    }
    // A set with no outbox rows left is still marked as received and counted.
    if (auto found = by_key.find(set.client_id); found != by_key.end())
      if (auto status = drop_pushed_outbox_row(call.connection, found->second->ids); !status) return status;
    if (auto status = mark_received(call.connection, set); !status) return status;
    ++call.summary.confirmed_sets;
  }
  return {};
}

// Looks a set up by its device and client_id together, and answers the seq stored for it, or none.
lib::Result<std::optional<std::int64_t>> received_before(Call& call, const IncomingSet& set) {
  auto statement = call.context.statement(call.connection, "SELECT seq FROM sync_received WHERE device = ? AND client_id = ?");
  if (!statement) return statement.failure();
  (void)(*statement)->bind_int64(1, set.device);
  (void)(*statement)->bind_text(2, set.client_id);
  auto row = (*statement)->step();
  if (!row) return row.failure();
  // The column is copied out before the reset, which ends the row it is read from.
  std::optional<std::int64_t> seq;
  if (*row) seq = (*statement)->column_int64(0);
  (*statement)->reset();
  return seq;
}

// Writes the author and time to go with the rows about to change, with null for a missing one.
// This overwrites the file's own user name, so whoever calls it for a set must put the local name
// back afterwards, as the last line of apply_others does.
lib::Status set_authorship(Call& call, const std::optional<std::string>& name, const std::optional<std::string>& at) {
  auto user = call.context.statement(call.connection, "UPDATE company SET user_name = ? WHERE id = 1");
  if (!user) return user.failure();
  (void)(name ? (*user)->bind_text(1, *name) : (*user)->bind_null(1));
  if (auto status = (*user)->run(); !status) return status;
  auto when = call.context.statement(call.connection, "UPDATE sync_state SET audit_at = ? WHERE id = 1");
  if (!when) return when.failure();
  (void)(at ? (*when)->bind_text(1, *at) : (*when)->bind_null(1));
  return (*when)->run();
}

// One other computer's set under its own savepoint: a set that can't be
// applied, or that leaves a broken reference, is rolled back and noted.
lib::Status apply_isolated(Call& call, const IncomingSet& set) {
  if (auto status = call.connection.exec("SAVEPOINT one_set"); !status) return status;
  // A rollback in the database doesn't touch the context's memory, so its fitted value and the
  // position in its list of written rows are kept here to be put back by hand.
  const auto fitted = call.context.fitted;
  const std::size_t mark = call.context.written_mark();
  std::optional<std::string> reason;
  if (auto checked = check_change(call.connection, call.context, set, call.summary); !checked) {
    // A failure here is only a reason to skip this set. A failure of the reference search below
    // ends the whole call.
    reason = checked.error();
  } else {
    // Looks from the mark on, so the cost follows the size of this set and not of the file.
    auto broken = first_broken_reference_near(call.connection, call.context, mark);
    if (!broken) return broken.failure();
    if (*broken) reason = kBrokenReferenceReason;
  }
  if (!reason) {
    if (auto status = call.connection.exec("RELEASE one_set"); !status) return status;
    if (auto status = mark_received(call.connection, set); !status) return status;
    ++call.summary.applied_sets;
    return {};
  }
  // ROLLBACK TO undoes the changes but leaves the savepoint open, so it needs the RELEASE as well.
  // The note is written after both, or it would be rolled back with the set.
  if (auto status = call.connection.exec("ROLLBACK TO one_set; RELEASE one_set"); !status) return status;
  call.context.fitted = fitted;
  call.context.forget_written_since(mark);
  const std::string author = set.user_name ? *set.user_name : "another computer";
  if (auto status = note_adjustment(call.connection, set.seq, "sync", std::nullopt,
                                    "A change from " + author + " couldn't be applied here and was skipped: " + *reason);
      !status)
    return status;
  ++call.summary.noted_rows;
  // A skipped set counts as received too, so if it arrives again it is noted as a repeat and not
  // tried a second time.
  return mark_received(call.connection, set);
}

// Applies the sets one after another in the given order. Without isolation the first one that
// fails ends the call, and with it the whole transaction.
lib::Status apply_others(Call& call, const std::vector<IncomingSet>& sets, std::int64_t device, bool isolate,
                         const std::optional<std::string>& local_name) {
  for (const IncomingSet& set : sets) {
    if (set.device == device) continue;
    if (set.problem) {
      if (auto status = note_unusable(call, set); !status) return status;
      continue;
    }
    // Asked anew for each set, after the earlier ones were marked, so a repeat within the same
    // batch is found too. If seq 7 is stored for this device and client_id, a set with seq 9 is
    // noted as "Change 9 repeats change 7".
    auto earlier = received_before(call, set);
    if (!earlier) return earlier.failure();
    if (*earlier) {
      if (auto status = note_adjustment(call.connection, set.seq, "sync", std::nullopt,
                                        "Change " + std::to_string(set.seq) + " repeats change " +
                                            std::to_string(**earlier) + ", already applied here, so it was skipped.");
          !status)
        return status;
      ++call.summary.noted_rows;
      continue;
    }
    // A set without an author's name goes under the local name.
    if (auto status = set_authorship(call, set.user_name ? set.user_name : local_name, set.at); !status) return status;
    if (isolate) {
      if (auto status = apply_isolated(call, set); !status) return status;
      continue;
    }
    if (auto status = check_change(call.connection, call.context, set, call.summary); !status) return status;
    if (auto status = mark_received(call.connection, set); !status) return status;
    ++call.summary.applied_sets;
  }
  // Restores the local name and clears the time before the unsent changes are replayed.
  return set_authorship(call, local_name, std::nullopt);
}

// Runs after the replay, so the sums include this computer's unsent changes. What it finds is
// noted for the user and doesn't stop the apply.
lib::Status check_balances(Call& call, const std::vector<IncomingSet>& sets, std::int64_t device) {
  std::vector<const IncomingSet*> others;
  for (const IncomingSet& set : sets)
    if (set.device != device && !set.problem) others.push_back(&set);
  for (std::int64_t id : touched_transactions(others, true)) {
    // The same sum as the unbalanced_transactions view, for one transaction
    // through its index, rather than the view grouped over every split.
    auto balance = call.context.statement(
        call.connection, "SELECT SUM(amount) FROM splits WHERE transaction_id = ? HAVING SUM(amount) <> 0");
    // Splits of 10000 and -9500 sum to 500 and give a row. A transaction with no splits sums to
    // NULL, which is not "<> 0", so it gives none.
    if (!balance) return balance.failure();
    (void)(*balance)->bind_int64(1, id);
    auto row = (*balance)->step();
    if (!row) return row.failure();
    if (*row) {
      const std::int64_t imbalance = (*balance)->column_int64(0);
      (*balance)->reset();
      if (auto status = note_adjustment(call.connection, std::nullopt, "transactions", id,
                                        "After changes from another computer, transaction #" + std::to_string(id) +
                                            " is out of balance by " + amount_text(imbalance) +
                                            ". Open it, check its lines, and save it again.");
          !status)
        return status;
    }
    // Finds a document with more applied to it than its receivable or payable lines come to: 12000
    // applied against 10000 gives a row. The total must be above zero, which leaves out
    // transactions without such lines.
    auto over = call.context.statement(
        call.connection,
        "SELECT applied, total FROM (SELECT\n"
        "  (SELECT COALESCE(SUM(amount), 0) FROM payment_applications WHERE invoice_id = ?1) AS applied,\n"
        "  (SELECT COALESCE(SUM(ABS(s.amount)), 0) FROM splits s JOIN accounts a ON a.id = s.account_id\n"
        "   WHERE s.transaction_id = ?1 AND a.subtype IN ('receivable', 'payable')) AS total)\n"
        "WHERE applied > total AND total > 0");
    if (!over) return over.failure();
    (void)(*over)->bind_int64(1, id);
    auto found = (*over)->step();
    if (!found) return found.failure();
    if (*found) {
      const std::int64_t applied = (*over)->column_int64(0), total = (*over)->column_int64(1);
      (*over)->reset();
      if (auto status = note_adjustment(call.connection, std::nullopt, "transactions", id,
                                        "After changes from another computer, document #" + std::to_string(id) +
                                            " has " + amount_text(applied) + " applied to it but totals " +
                                            amount_text(total) + ". Check the payments applied to it.");
          !status)
        return status;
    }
  }
  return {};
}

// Counts every set, including this computer's own, unusable and skipped ones, so the stored
// position moves past them as well. An empty list gives 0.
std::int64_t highest_seq(const std::vector<IncomingSet>& sets) {
  std::int64_t highest = 0;
  for (const IncomingSet& set : sets) highest = std::max(highest, set.seq);
  return highest;
}

// Undoes every unsent change, runs `between`, and does the unsent sets again.
template <class Between>
lib::Status around_own_changes(Call& call, const OwnSets& own, Between between) {
  // Both lists are read before the undo, because the replay works from them afterwards.
  auto pending = pending_sets(call.connection);
  if (!pending) return pending.failure();
  auto rows = read_outbox(call.connection);
  if (!rows) return rows.failure();
  // The flag is on only for the undo. It must be off again before `between` runs.
  if (auto status = set_replaying(call.connection, true); !status) return status;
  if (auto status = undo_own_changes(call.connection, call.context, *rows); !status) return status;
  if (auto status = set_replaying(call.connection, false); !status) return status;
  if (auto status = between(); !status) return status;
  return replay_own_sets(call.connection, call.context, own, *pending, *rows, call.summary);
}

// Keeps two outcomes apart: a failed query is a failure, while a name that isn't text is a success
// holding none.
lib::Result<std::optional<std::string>> local_user_name(db::Connection& connection) {
  auto name = connection.query_value("SELECT user_name FROM company WHERE id = 1");
  if (!name) return name.failure();
  if (!name->is_string()) return std::optional<std::string>();
  return std::optional<std::string>(name->get<std::string>());
}

// Foreign keys are deferred, so a broken one would otherwise surface only at the commit. Checking
// just before it lets the message name the table, the row and the missing parent.
lib::Status final_reference_check(db::Connection& connection) {
  auto broken = first_broken_reference(connection);
  if (!broken) return broken.failure();
  if (!*broken) return {};
  return lib::fail("Changes from another computer would leave a " + (*broken)->table + " row (" +
                   std::to_string((*broken)->row_id) + ") pointing to a " + (*broken)->parent +
                   " that isn't there. Nothing was applied.");
}

// The shape every call shares: one transaction, foreign keys checked at the
// end, capture off, and the context loaded once.
template <class Body>
lib::Result<ApplySummary> in_apply_transaction(const db::Pool& pool, Body body) {
  // Taken before the connection, so waiting for a turn holds no pooled connection. Locals are
  // destroyed in reverse order, so the transaction is gone before the connection and the turn are
  // given back.
  auto turn = pool.writer_turn();
  if (!turn) return turn.failure();
  auto lease = pool.acquire();
  if (!lease) return lease.failure();
  db::Connection& connection = lease->connection();
  // Immediate takes SQLite's write lock at the start, so the call can't read first and then fail
  // to get the lock at its first write.
  auto transaction = db::Transaction::begin(connection, db::BeginMode::Immediate);
  if (!transaction) return transaction.failure();
  // SQLite drops the deferral at the end of each transaction, so it is set inside this one. The
  // applying flag is not cleared here: each body must set it back to 0 as its last step, or the
  // commit would store it as 1.
  for (const char* sql : {"PRAGMA defer_foreign_keys = ON", "UPDATE sync_state SET applying = 1 WHERE id = 1"})
    if (auto status = connection.exec(sql); !status) return status.failure();
  auto context = ApplyContext::load(connection);
  if (!context) return context.failure();
  ApplySummary summary;
  Call call{connection, *context, summary};
  if (auto status = body(call); !status) return status.failure();
  if (auto status = final_reference_check(connection); !status) return status.failure();
  if (auto status = transaction->commit(); !status) return status.failure();
  // Copied after the body has run, since the count builds up in the context while sets are applied
  // and replayed.
  summary.fitted_values = context->fitted;
  return summary;
}

}  // namespace

lib::Result<ApplySummary> apply_change_sets(const db::Pool& pool, const std::optional<std::string>& role,
                                            const std::vector<IncomingSet>& sets, std::int64_t device,
                                            bool isolate) {
  return in_apply_transaction(pool, [&](Call& call) -> lib::Status {
    // Read before any set is applied, because set_authorship overwrites this very column.
    auto local_name = local_user_name(call.connection);
    if (!local_name) return local_name.failure();
    if (auto status = confirm_own_sets(call, sets, device); !status) return status;
    // With only this computer's sets in the batch nothing new lies beneath the unsent changes, so
    // the undo, the replay and the balance check are left out.
    const bool others = std::any_of(sets.begin(), sets.end(), [&](const IncomingSet& set) { return set.device != device; });
    if (others) {
      const OwnSets own{role, *local_name, device};
      auto status = around_own_changes(call, own, [&] {
        if (auto applied = apply_others(call, sets, device, isolate, *local_name); !applied) return applied;
        return lib::Status();
      });
      if (!status) return status;
      if (auto checked = check_balances(call, sets, device); !checked) return checked;
    }
    // The stored position never moves back: with 40 stored and a highest seq of 35 it stays 40,
    // and with NULL stored and 12 it becomes 12.
    auto finish = call.connection.prepare(
        "UPDATE sync_state SET applying = 0, last_seq = MAX(COALESCE(last_seq, 0), ?) WHERE id = 1");
    if (!finish) return finish.failure();
    (void)finish->bind_int64(1, highest_seq(sets));
    return finish->run();
  });
}

// Undoes the unsent changes and replays them with nothing in between, so each unsent set goes
// through the same replay as after an incoming batch.
lib::Result<ApplySummary> refuse_unsendable_sets(const db::Pool& pool, const std::optional<std::string>& role,
                                                 std::int64_t device) {
  // Nothing waiting to be sent (most passes): nothing to check.
  {
    // The block gives this connection back before in_apply_transaction takes one of its own. The
    // early return also spares waiting for the writer's turn.
    auto lease = pool.acquire();
    if (!lease) return lease.failure();
    auto waiting = lease->connection().query_value("SELECT EXISTS (SELECT 1 FROM sync_outbox)");
    if (!waiting) return waiting.failure();
    if (waiting->is_number_integer() && waiting->get<std::int64_t>() == 0) return ApplySummary{};
  }
  return in_apply_transaction(pool, [&](Call& call) -> lib::Status {
    auto local_name = local_user_name(call.connection);
    if (!local_name) return local_name.failure();
    const OwnSets own{role, *local_name, device};
    if (auto status = around_own_changes(call, own, [] { return lib::Status(); }); !status) return status;
    // No sets came in, so last_seq stays as it is and only the applying flag is cleared.
    return call.connection.exec("UPDATE sync_state SET applying = 0 WHERE id = 1");
  });
}

}  // namespace sync_apply
