/*
 * Saves and deletes whole payrolls, each inside one database write, so a failure at any step
 * returns early and undoes the steps before it. JSON goes through the strict readers into a
 * PayRunInput; the run row is then written, the paychecks are checked and stored one at a time,
 * and those no longer listed are deleted. The run row comes first because paychecks are filed
 * under its id. The run's earlier paychecks are read before new ones are stored, so pruning
 * considers only the earlier ones.
 */
#include "ledger/payroll.hpp"

#include <algorithm>
#include <string_view>

#include "app_state/app_state.hpp"
#include "ledger/closing.hpp"
#include "ledger/query.hpp"
#include "ledger/store.hpp"
#include "lib/amounts.hpp"
#include "lib/records.hpp"

namespace ledger {

namespace {

// --- The run row -------------------------------------------------------------------

lib::Result<std::int64_t> write_run(writes::Write& write, std::optional<std::int64_t> id, const PayRunInput& run) {
  // An absent period is bound as NULL, so saving again without one clears the stored period.
  if (id) {
    // The source says where the run came from, so a rewrite never changes it.
    auto updated = execute(write, "UPDATE pay_runs SET pay_date = ?, period_start = ?, period_end = ? WHERE id = ?",
                           params(run.pay_date, or_null(run.period_start), or_null(run.period_end), *id));
    if (!updated) return updated.failure();
    // The statement names one id, so a count other than 1 means the run is gone. SQLite counts a
    // matched row even if its values stay the same, so an identical resave passes.
    if (*updated != 1) return lib::fail(kPayrollGoneText);
    return *id;
  }
  auto created = writes::new_id(write, "pay_runs");
  if (!created) return created.failure();
  auto inserted = execute(write,
                          "INSERT INTO pay_runs (id, pay_date, period_start, period_end, source) VALUES (?, ?, ?, ?, ?)",
                          params(*created, run.pay_date, or_null(run.period_start), or_null(run.period_end),
                                 run.source.value_or("manual")));
  if (!inserted) return inserted.failure();
  return *created;
}

// --- One paycheck ------------------------------------------------------------------

bool is_stub_type(std::string_view type) {
  // Earning, reimbursement and employer_tax are debits; employee_tax and deduction are credits. A
  // type added here also needs its side settled in check_stub, which counts whatever isn't named
  // as a credit as a debit.
  return type == "earning" || type == "reimbursement" || type == "employee_tax" || type == "employer_tax" ||
         type == "deduction";
}

// The stub's debits (pay, reimbursements, employer taxes) are what the entry
// debits; withholding, deductions and net pay are its credits, which the
// store's balance check covers.
lib::Status check_stub(const PaycheckInput& paycheck) {
  // The sums are 128 bits wide so that adding many 64-bit amounts can't overflow before they are
  // compared.
  __int128 stub_debits = 0;
  for (const auto& line : paycheck.lines) {
    // The type decides the side, so amounts carry no sign: withholding of 17650 is sent as 17650,
    // not -17650.
    if (!is_stub_type(line.type) || line.amount < 0) return lib::fail(kStubLineText);
    if (!lib::cents_in_range(line.amount)) return lib::fail(lib::kAmountTooLargeText);
    if (!lib::optional_quantity_in_range(line.hours)) return lib::fail(lib::kQuantityTooLargeText);
    // With pay 100000, withholding 17650, a deduction of 5000 and employer tax 7650, only the
    // first and last are added, giving 107650.
    if (line.type != "employee_tax" && line.type != "deduction") stub_debits += line.amount;
  }
  __int128 entry_debits = 0;
  for (const auto& split : paycheck.txn.splits)
    if (split.amount > 0) entry_debits += split.amount;
  // Totals are compared, not single lines, so pay may be spread over several accounts and an
  // employer tax of 0 needs no split.
  if (entry_debits != stub_debits) return lib::fail(kStubEntryText);
  return {};
}

// The checks of one paycheck that come before it is stored, in order.
// `payees` gathers the employees paid so far.
lib::Status check_paycheck(writes::Write& write, const PayRunInput& run, const PaycheckInput& paycheck,
                           const std::vector<std::int64_t>& existing, std::vector<std::int64_t>& payees) {
  if (paycheck.txn.kind != "paycheck") return lib::fail(kOnlyPaychecksText);
  if (paycheck.txn.date != run.pay_date) return lib::fail(kPaycheckDateText);
  // The id must be among the paychecks this run had when the save began, which keeps a save from
  // rewriting another run's paycheck or an unrelated transaction. A new run has none, so it
  // accepts no ids.
  if (paycheck.id && std::find(existing.begin(), existing.end(), *paycheck.id) == existing.end())
    return lib::fail("Paycheck #" + std::to_string(*paycheck.id) + " isn't part of this payroll.");
  // A paycheck without a payee skips the duplicate test and is left for the store to refuse.
  if (const auto payee = paycheck.txn.payee_id) {
    if (std::find(payees.begin(), payees.end(), *payee) != payees.end()) {
      auto name = query_value(write, "SELECT name FROM payees WHERE id = ?", params(*payee));
      if (!name) return name.failure();
      return lib::fail((name->is_string() ? name->get<std::string>() : "Employee #" + std::to_string(*payee)) +
                       " has two paychecks in this payroll.");
    }
    payees.push_back(*payee);
  }
  return check_stub(paycheck);
}

// Stores the transaction, files it under the run and writes its stub afresh.
lib::Result<std::int64_t> store_paycheck(writes::Write& write, std::int64_t run_id, const PaycheckInput& paycheck) {
  auto stored = store_transaction(write, paycheck.id, paycheck.txn);
  if (!stored) return stored.failure();
  const std::int64_t id = *stored;
  // A resaved paycheck already has its row here, and OR IGNORE leaves that row alone.
  // check_paycheck has made sure by now that the row belongs to this run.
  if (auto filed = execute(write, "INSERT OR IGNORE INTO paychecks (transaction_id, pay_run_id) VALUES (?, ?)",
                           params(id, run_id));
      !filed)
    return filed.failure();
  // Old lines aren't matched with new ones, so a shorter stub leaves none behind. For a new
  // paycheck this deletes nothing.
  if (auto cleared = execute(write, "DELETE FROM paycheck_lines WHERE transaction_id = ?", params(id)); !cleared)
    return cleared.failure();
  // Counts from 0 in input order, so a stub of four lines gets 0 to 3.
  std::int64_t position = 0;
  for (const auto& line : paycheck.lines) {
    auto line_id = writes::new_id(write, "paycheck_lines");
    if (!line_id) return line_id.failure();
    auto inserted = execute(write,
                            "INSERT INTO paycheck_lines (id, transaction_id, type, code, label, pay_item_id, hours, "
                            "amount, position) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                            params(*line_id, id, line.type, line.code, line.label, or_null(line.pay_item_id),
                                   or_null(line.hours), line.amount, position++));
    if (!inserted) return inserted.failure();
  }
  return id;
}

// --- The run ---------------------------------------------------------------------

lib::Result<json> save_run(writes::Write& write, std::optional<std::int64_t> id, const PayRunInput& run) {
  auto run_id = write_run(write, id, run);
  if (!run_id) return run_id.failure();
  auto existing = pay_run_paychecks(write, *run_id);
  if (!existing) return existing.failure();

  std::vector<std::int64_t> payees;
  for (const auto& paycheck : run.paychecks) {  // each checked and saved before the next
    if (auto checked = check_paycheck(write, run, paycheck, *existing, payees); !checked) return checked.failure();
    if (auto stored = store_paycheck(write, *run_id, paycheck); !stored) return stored.failure();
  }

  // Dropped paychecks go last, once the listed ones are saved, so the run is
  // never empty on the way and the pay_runs_empty trigger leaves it alone.
  for (auto old : *existing) {
    // A paycheck without an id never equals `old`, so new ones protect nothing. If the run had 7
    // and 8 and only 7 is listed, 8 is deleted.
    const bool listed = std::any_of(run.paychecks.begin(), run.paychecks.end(),
                                    [&](const PaycheckInput& paycheck) { return paycheck.id == old; });
    if (!listed)
      if (auto deleted = delete_one_transaction(write, old); !deleted) return deleted.failure();
  }
  return json(*run_id);
}

// Each paycheck goes through the store's own delete, so a closed or reconciled one refuses here
// too and stops the whole deletion.
lib::Result<json> delete_run(writes::Write& write, std::int64_t id) {
  auto paychecks = pay_run_paychecks(write, id);
  if (!paychecks) return paychecks.failure();
  for (auto paycheck : *paychecks)
    if (auto deleted = delete_one_transaction(write, paycheck); !deleted) return deleted.failure();
  // Usually gone already, with its last paycheck.
  if (auto deleted = execute(write, "DELETE FROM pay_runs WHERE id = ?", params(id)); !deleted)
    return deleted.failure();
  return json(nullptr);
}

}  // namespace

// `id` may be left out, which marks a paycheck not saved yet; txn and lines must be present.
lib::Result<PaycheckInput> read_paycheck_input(const json& value) {
  using P = PaycheckInput;
  static const std::vector<lib::RecordField<P>> fields = {
      lib::optional_integer_field("id", &P::id),
      lib::record_field("txn", &P::txn, &read_transaction_input),
      lib::record_list_field("lines", &P::lines, &read_paycheck_line_input),
  };
  return lib::read_record(value, "PaycheckInput", fields, {"txn", "lines"});
}

lib::Result<PayRunInput> read_pay_run_input(const json& value) {
  using R = PayRunInput;
  static const std::vector<lib::RecordField<R>> fields = {
      lib::text_field("payDate", &R::pay_date),
      lib::optional_text_field("periodStart", &R::period_start),
      lib::optional_text_field("periodEnd", &R::period_end),
      lib::optional_text_field("source", &R::source),
      lib::record_list_field("paychecks", &R::paychecks, &read_paycheck_input),
  };
  // An empty paychecks list gets through this reader; save_pay_run is where it is refused.
  return lib::read_record(value, "PayRunInput", fields, {"payDate", "paychecks"});
}

// The list is also empty for a run that doesn't exist, so an empty result says nothing about
// whether the run is there.
lib::Result<std::vector<std::int64_t>> pay_run_paychecks(writes::Write& write, std::int64_t run_id) {
  auto rows = query_rows(write, "SELECT transaction_id FROM paychecks WHERE pay_run_id = ?", params(run_id));
  if (!rows) return rows.failure();
  std::vector<std::int64_t> ids;
  for (const auto& row : *rows) ids.push_back(row["transaction_id"].get<std::int64_t>());
  return ids;
}

lib::Result<json> save_pay_run(app_state::AppState& app, const lib::Args& args) {
  auto run = lib::read_record_arg(args.json("run"), "run", "save_pay_run", &read_pay_run_input);
  if (!run) return run.failure();
  auto pool = writes::write_pool(app);
  if (!pool) return pool.failure();
  // On a resave an empty list would delete all of the run's paychecks, and the run along with the
  // last of them.
  if (run->paychecks.empty()) return lib::fail(kPayrollNeedsEmployeeText);
  const auto id = args.optional_integer("id");
  return writes::in_write(app.sync_wake, *pool, [&](writes::Write& write) { return save_run(write, id, *run); });
}

lib::Result<json> delete_pay_run(app_state::AppState& app, const lib::Args& args) {
  const auto id = args.integer("id");
  return writes::gated_write(app, [&](writes::Write& write) { return delete_run(write, id); });
}

}  // namespace ledger
