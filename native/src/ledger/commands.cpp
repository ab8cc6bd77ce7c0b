/*
 * Carries out the commands that save, replace, convert, delete, void and redate transactions. Each
 * command reads its arguments, opens a write and hands the work to a helper here or to the shared
 * store and delete routines. Helpers return refusals as failures, which the commands pass straight
 * out of the write. The larger changes depend on order: reconciliation marks and payment figures
 * are read before the lines holding them are rewritten or deleted, and marks and bank links are
 * placed only once the new lines exist.
 */
#include "ledger/commands.hpp"

#include <cstdlib>

#include "ledger/closing.hpp"
#include "lib/text.hpp"
#include "ledger/input.hpp"
#include "ledger/query.hpp"
#include "ledger/saves.hpp"
#include "ledger/store.hpp"
#include "lib/app.hpp"
#include "lib/records.hpp"
#include "stock/stock.hpp"
#include "sync/write.hpp"
#include "writes/writes.hpp"

namespace ledger {

namespace {

// --- expense_to_bill ------------------------------------------------------------

// Puts each mark back on one unmarked line of the bill or the payment with the
// same account and amount.
lib::Status restore_marks(syncing::Write& write, const std::vector<ReconciledLine>& lines, std::int64_t bill_id,
                          std::optional<std::int64_t> payment_id) {
  // Each pass takes a line that has no mark yet, so two marks for the same account and amount land
  // on two different lines. Without a payment ?3 is null, which matches no transaction, and only
  // the bill is searched.
  for (const auto& line : lines) {
    auto marked = execute(write,
                          "UPDATE splits SET reconciliation_id = ?1 WHERE id = (SELECT id FROM splits "
                          "WHERE transaction_id IN (?2, ?3) AND account_id = ?4 AND amount = ?5 "
                          "AND reconciliation_id IS NULL LIMIT 1)",
                          params(line.reconciliation_id, bill_id, or_null(payment_id), line.account_id, line.amount));
    if (!marked) return marked.failure();
    // No line with that account and amount is left, for example when -12500 from checking was
    // reconciled and the new payment takes 12000. Going on would lose part of a finished
    // reconciliation.
    if (*marked != 1) {
      // Only for the message: -12500 is shown as the amount 12500 cents.
      const std::int64_t unsigned_amount = line.amount < 0 ? -line.amount : line.amount;
      return lib::fail("The " + line.account_name + " line (" + format_cents(unsigned_amount) +
                       ") was reconciled on the " + line.statement_date + " statement, so it has to stay paid from " +
                       line.account_name + " for the same amount. Undo that reconciliation first.");
    }
  }
  return {};
}

// Bank lines recorded as or matched to the expense follow the money to the
// payment when it has a line on their account; the rest wait in Banking again.
lib::Status move_bank_links(syncing::Write& write, std::int64_t bill_id, std::optional<std::int64_t> payment_id) {
  // The first two statements repoint bank lines and matches to the payment where the accounts
  // agree. The last two then see only what still points at the bill and send it back to review.
  // Run the other way round, nothing would be left to move. With no payment the null tests skip
  // the first two, so every link is released.
  static const char* const kMoves[] = {
      "UPDATE bank_lines SET transaction_id = ?2 WHERE transaction_id = ?1 AND ?2 IS NOT NULL "
      "AND account_id IN (SELECT account_id FROM splits WHERE transaction_id = ?2)",
      "UPDATE bank_line_matches SET transaction_id = ?2 WHERE transaction_id = ?1 AND ?2 IS NOT NULL "
      "AND bank_line_id IN (SELECT id FROM bank_lines "
      "WHERE account_id IN (SELECT account_id FROM splits WHERE transaction_id = ?2))",
      "UPDATE bank_lines SET status = 'new', transaction_id = NULL "
      "WHERE transaction_id = ?1 OR id IN (SELECT bank_line_id FROM bank_line_matches WHERE transaction_id = ?1)",
      "DELETE FROM bank_line_matches WHERE bank_line_id IN "
      "(SELECT bank_line_id FROM bank_line_matches WHERE transaction_id = ?1)",
  };
  for (const char* sql : kMoves)
    if (auto moved = execute(write, sql, params(bill_id, or_null(payment_id))); !moved) return moved.failure();
  return {};
}

// The expense keeps its id and is rewritten as the bill, while the payment, if there is one,
// becomes a new transaction. Marks are lifted before the rewrite and put back once both are
// stored; bank links follow last, since they need the payment's lines to compare accounts.
lib::Result<json> change_expense_to_bill(syncing::Write& write, std::int64_t id, const TransactionInput& bill,
                                         const std::optional<TransactionInput>& payment) {
  auto kind = query_row(write, "SELECT kind FROM transactions WHERE id = ?", params(id));
  if (!kind) return kind.failure();
  if (!*kind) return lib::fail("Transaction #" + std::to_string(id) + " no longer exists.");
  if ((**kind)["kind"] != "expense") return lib::fail("Only an expense can be changed to a bill.");

  // Copied out before the marks are cleared; afterwards the table no longer tells which lines had
  // them.
  auto marks = reconciled_lines(write, id);
  if (!marks) return marks.failure();
  // Cleared for the moment, so the store's reconciled-line rules don't refuse
  // the change; put back below where the money now is.
  if (auto cleared = execute(write, "UPDATE splits SET reconciliation_id = NULL WHERE transaction_id = ?", params(id));
      !cleared)
    return cleared.failure();

  // Passing the existing id replaces that transaction; the payment below passes none and so gets
  // an id of its own.
  if (auto stored = store_transaction(write, id, bill); !stored) return stored.failure();
  std::optional<std::int64_t> payment_id;
  if (payment) {
    auto stored = store_transaction(write, std::nullopt, *payment);
    if (!stored) return stored.failure();
    payment_id = *stored;
  }
  if (auto restored = restore_marks(write, *marks, id, payment_id); !restored) return restored.failure();
  if (auto moved = move_bank_links(write, id, payment_id); !moved) return moved.failure();
  // Answers with the new payment's id, or null when the bill is left unpaid.
  return or_null(payment_id);
}

// --- void_transaction -----------------------------------------------------------

constexpr const char* kRefundDueHelp =
    "record it as a refund due instead (Help: \"A check that wasn't cashed\").";

// Makes no changes. On success `date` holds the transaction's date, which void_one needs to
// re-value stock; after a failure it may be unset.
lib::Status check_voidable(syncing::Write& write, std::int64_t id, std::string& date) {
  auto row = query_row(write, "SELECT kind, date, voided_at FROM transactions WHERE id = ?", params(id));
  if (!row) return row.failure();
  if (!*row) return lib::fail("That transaction no longer exists.");
  const json& values = **row;
  if (!values["voided_at"].is_null()) return lib::fail("This is already void.");
  const auto kind = values["kind"].get<std::string>();
  // The kinds that can be voided differ from those that print as checks: a refund can be voided, a
  // paycheck can't.
  if (kind != "expense" && kind != "bill_payment" && kind != "refund")
    return lib::fail("Only checks and other payments out can be voided. Change or delete this one instead.");
  date = values["date"].get<std::string>();
  if (auto closed = check_closing_date(write, {date}); !closed) return closed;

  auto reconciled = reconciled_lines(write, id);
  if (!reconciled) return reconciled.failure();
  if (!reconciled->empty())
    return lib::fail("This was reconciled in " + reconciled->front().account_name + " on the " +
                     reconciled->front().statement_date +
                     " statement, so the money left the bank. If it's coming back, " + kRefundDueHelp);

  // Counts both ways a bank line can point here: directly through its transaction_id, or through a
  // row in bank_line_matches.
  auto in_bank = query_integer(write,
                               "SELECT COUNT(*) FROM bank_lines WHERE transaction_id = ?1 OR id IN "
                               "(SELECT bank_line_id FROM bank_line_matches WHERE transaction_id = ?1)",
                               params(id));
  if (!in_bank) return in_bank.failure();
  if (*in_bank > 0)
    return lib::fail(std::string("Your bank shows this payment (it's matched in Banking), so the money left the "
                                 "bank. If it's coming back, ") +
                     kRefundDueHelp);
  return {};
}

// Voiding keeps the transaction row but removes its lines, applications and stock moves. The
// account and amount it was paid for are therefore read first and saved on the row, as they can't
// be worked out afterwards.
lib::Result<json> void_one(syncing::Write& write, std::int64_t id, const std::optional<std::string>& reason) {
  std::string date;
  if (auto voidable = check_voidable(write, id, date); !voidable) return voidable.failure();

  // The account it was paid from: its most negative bank or card line.
  auto paid_from = query_row(write,
                             "SELECT s.account_id, -s.amount AS paid FROM splits s JOIN accounts a ON a.id = s.account_id "
                             "WHERE s.transaction_id = ? AND s.amount < 0 AND a.subtype IN ('bank', 'credit_card') "
                             "ORDER BY s.amount LIMIT 1",
                             params(id));
  if (!paid_from) return paid_from.failure();
  json void_account = nullptr;
  json void_amount;
  // The query has already turned the sign: a checking line of -12500 gives a void_amount of 12500.
  if (*paid_from) {
    void_account = (**paid_from)["account_id"];
    void_amount = (**paid_from)["paid"];
  } else {
    // No bank or card line was negative, so the account stays null and the positive lines are
    // added up: 300 and 200 give 500. With no positive line the sum is 0, not null.
    auto debits = query_integer(write,
                                "SELECT COALESCE(SUM(amount), 0) FROM splits WHERE transaction_id = ? AND amount > 0",
                                params(id));
    if (!debits) return debits.failure();
    void_amount = *debits;
  }

  // What it paid is open again, planned bill payments it covered wait for a
  // payment again, and the stock it moved is re-valued without it.
  if (auto unpaid = execute(write, "DELETE FROM payment_applications WHERE payment_id = ?", params(id)); !unpaid)
    return unpaid.failure();
  // The planned payment itself stays; only its link to this payment is cleared.
  if (auto unplanned = execute(write, "UPDATE scheduled_payments SET payment_id = NULL WHERE payment_id = ?", params(id));
      !unplanned)
    return unplanned.failure();
  if (auto unstocked = stock::remove_stock_moves(write, id, date); !unstocked) return unstocked.failure();
  if (auto lines = execute(write, "DELETE FROM splits WHERE transaction_id = ?", params(id)); !lines)
    return lines.failure();

  // A missing reason and one made up only of blanks are both stored as null.
  const std::string why = reason ? std::string(lib::trim_blanks(*reason)) : "";
  auto voided = execute(write,
                        "UPDATE transactions SET voided_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), "
                        "void_reason = ?, void_account_id = ?, void_amount = ? WHERE id = ?",
                        params(why.empty() ? json(nullptr) : json(why), void_account, void_amount, id));
  if (!voided) return voided.failure();
  return json(nullptr);
}

// --- change_transaction_dates -----------------------------------------------------

lib::Result<std::int64_t> move_one(syncing::Write& write, std::int64_t id, const std::string& new_date) {
  // Also the test for existence: no date means the transaction is gone.
  auto date = transaction_date(write, id);
  if (!date) return date.failure();
  if (!*date) return lib::fail("Transaction #" + std::to_string(id) + " no longer exists.");
  // Both dates must be open. Testing only the new one would let a transaction be moved out of a
  // closed period, and testing only the old one would let it be moved in.
  if (auto closed = check_closing_date(write, {new_date, **date}); !closed) return closed.failure();
  auto reconciled = has_reconciled_splits(write, id);
  if (!reconciled) return reconciled.failure();
  // Checked one transaction at a time, so earlier ones in the list may already be moved when this
  // refuses.
  if (*reconciled)
    return lib::fail("Some of these are reconciled. Undo that reconciliation first to change their dates.");
  auto kind = query_value(write, "SELECT kind FROM transactions WHERE id = ?", params(id));
  if (!kind) return kind.failure();
  if (*kind == "paycheck")
    return lib::fail("Some of these are paychecks, whose dates come from their payroll. Change those in Payroll.");

  // Kept from before the update, because the stock has to be re-valued knowing both the day it
  // left and the day it moved to.
  const std::string old_date = **date;
  auto changed = execute(write, "UPDATE transactions SET date = ? WHERE id = ?", params(new_date, id));
  if (!changed) return changed.failure();
  if (auto revalued = stock::revalue_after_redate(write, id, old_date, new_date); !revalued)
    return revalued.failure();
  return *changed;
}

}  // namespace

// Saves one transaction, with any extra writes in `also`, through the same store_saves call that
// takes a list of saves. Everything is read and checked before the write opens, and the answer is
// the saved transaction's id.
lib::Result<json> save_transaction(lib::App& app, const lib::Args& args) {
  auto txn = read_transaction_arg(args.json("txn"), "txn", "save_transaction");
  if (!txn) return txn.failure();
  SaveCall call;
  call.saves.resize(1);
  TransactionSave& save = call.saves.front();
  // Without an `id` argument this stays empty, so a new transaction and a changed one take the
  // same path.
  save.id = args.optional_integer("id");
  save.txn = std::move(*txn);
  if (args.has("also")) {
    auto read = writes::read_writes(args.json("also"));
    if (!read) return lib::command_args_failure("also", "save_transaction", read.error());
    save.also = std::move(*read);
  }
  auto pool = syncing::write_pool(app);
  if (!pool) return pool.failure();
  // A bad extra write is refused before anything begins.
  if (auto checked = writes::check_writes(save.also); !checked) return checked.failure();
  return syncing::in_write(app.sync_wake, *pool, [&](syncing::Write& write) -> lib::Result<json> {
    auto saved = store_saves(write, call, attachments::FileSink{app.events});
    if (!saved) return saved.failure();
    // The call held exactly one save, so the first id is the one to return.
    return json(saved->front());
  });
}

// Deletes the listed transactions and stores the new ones in one write, and answers with the new
// ids in the order of `create`.
lib::Result<json> replace_transactions(lib::App& app, const lib::Args& args) {
  std::vector<TransactionInput> create;
  // Every new transaction is read before anything is deleted, so a malformed one is refused while
  // the old ones are untouched.
  for (const auto& element : args.json("create")) {
    auto input = read_transaction_arg(element, "create", "replace_transactions");
    if (!input) return input.failure();
    create.push_back(std::move(*input));
  }
  const auto doomed = args.integers("delete");
  auto pool = syncing::write_pool(app);
  if (!pool) return pool.failure();
  return syncing::in_write(app.sync_wake, *pool, [&](syncing::Write& write) -> lib::Result<json> {
    // Deletes run first, so the new transactions are stored against books without the old ones.
    // Each delete applies its own refusals, such as a closed period or a reconciled line.
    for (auto id : doomed)
      if (auto deleted = delete_one_transaction(write, id); !deleted) return deleted.failure();
    json ids = json::array();
    for (const auto& input : create) {
      auto stored = store_transaction(write, std::nullopt, input);
      if (!stored) return stored.failure();
      ids.push_back(*stored);
    }
    return ids;
  });
}

// The argument checks come before the write; whether the stored transaction really is an expense
// can only be tested inside it, by change_expense_to_bill.
lib::Result<json> expense_to_bill(lib::App& app, const lib::Args& args) {
  auto bill = read_transaction_arg(args.json("bill"), "bill", "expense_to_bill");
  if (!bill) return bill.failure();
  std::optional<TransactionInput> payment;
  if (args.has("payment")) {
    auto read = read_transaction_arg(args.json("payment"), "payment", "expense_to_bill");
    if (!read) return read.failure();
    payment = std::move(*read);
  }
  std::vector<writes::Write> before;
  if (args.has("before")) {
    auto read = writes::read_writes(args.json("before"));
    if (!read) return lib::command_args_failure("before", "expense_to_bill", read.error());
    before = std::move(*read);
  }
  auto pool = syncing::write_pool(app);
  if (!pool) return pool.failure();
  // A payment is optional, but when given it must be a bill payment, as the conversion stores both
  // without testing their kinds itself.
  if (bill->kind != "bill" || (payment && payment->kind != "bill_payment"))
    return lib::fail("An expense can only become a bill and its payment.");
  if (auto checked = writes::check_writes(before); !checked) return checked.failure();
  const auto id = args.integer("id");
  return syncing::in_write(app.sync_wake, *pool, [&](syncing::Write& write) -> lib::Result<json> {
    // The payee the bill names (added, or made a vendor) goes first.
    if (auto ran = writes::run_writes(write, before, writes::SavedIds{}); !ran) return ran.failure();
    // Runs after the `before` writes and in the same write, so it sees a payee they have just
    // added.
    return change_expense_to_bill(write, id, *bill, payment);
  });
}

lib::Result<json> delete_transaction(lib::App& app, const lib::Args& args) {
  const auto id = args.integer("id");
  // The delete routine neither opens nor commits a write, so this supplies the one it runs in.
  return syncing::gated_write(app, [&](syncing::Write& write) -> lib::Result<json> {
    if (auto deleted = delete_one_transaction(write, id); !deleted) return deleted.failure();
    return json(nullptr);
  });
}

lib::Result<json> void_transaction(lib::App& app, const lib::Args& args) {
  const auto id = args.integer("id");
  const auto reason = args.optional_text("reason");
  // All refusals and changes happen in void_one; a missing reason is passed on as none.
  return syncing::gated_write(app, [&](syncing::Write& write) { return void_one(write, id, reason); });
}

// Moves every listed transaction to one date and answers with the number of rows changed.
lib::Result<json> change_transaction_dates(lib::App& app, const lib::Args& args) {
  auto pool = syncing::write_pool(app);
  if (!pool) return pool.failure();
  const std::string date = args.text("date");
  // Only a day that exists: the table checks the shape alone.
  if (!is_calendar_date(date)) return lib::fail(kChooseDateText);
  const auto ids = args.integers("ids");
  return syncing::in_write(app.sync_wake, *pool, [&](syncing::Write& write) -> lib::Result<json> {
    // Adds up what each update reports: three transactions moved give 3, and an empty list gives
    // 0.
    std::int64_t count = 0;
    for (auto id : ids) {  // each fully handled before the next
      auto moved = move_one(write, id, date);
      if (!moved) return moved.failure();
      count += *moved;
    }
    return json(count);
  });
}

}  // namespace ledger
