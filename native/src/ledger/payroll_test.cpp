// Pay runs: a payroll's paychecks saved with their stubs, rewritten and pruned
// on later saves, deleted whole; every refusal leaves the company file as it
// was.
#include "ledger/payroll.hpp"

#include "testing/ledger_test_support.hpp"

namespace ledger {
namespace {

using namespace ledger_testing;

// These ids, and the two payees below, match the rows SetUp inserts, so both places have to change
// together.
constexpr std::int64_t kWages = 105, kPayrollTaxes = 106, kLiabilities = 107;
constexpr std::int64_t kFinn = 5, kGus = 6;

// Amounts are in cents. The defaults make a complete paycheck, and tests override them in this
// order, as in {200000, 40000, 0, 15300}.
struct Stub {
  std::int64_t gross = 100000;
  std::int64_t withheld = 17650;   // employee taxes
  std::int64_t deducted = 5000;    // deductions
  std::int64_t employer = 7650;    // employer taxes
  // With the defaults this is 100000 - 17650 - 5000 = 77350. Employer tax is left out because it
  // is paid on top of the wages, not out of them.
  std::int64_t net() const { return gross - withheld - deducted; }
};

// A paycheck built the way the payroll form builds one: gross pay and employer
// taxes debited to expense, net pay out of the bank, everything withheld or
// owed credited to payroll liabilities.
json paycheck(std::int64_t employee, const Stub& stub = {}, const std::string& date = "2025-06-13") {
  // The order matters to the tests: the expected stubs list it, and with_line changes index 1, the
  // employee tax.
  json lines = json::array({
      {{"type", "earning"}, {"code", "hourly"}, {"label", "Regular"}, {"hours", 40.5}, {"amount", stub.gross}},
      {{"type", "employee_tax"}, {"code", "federal_income"}, {"label", "Federal income tax"}, {"amount", stub.withheld}},
      {{"type", "deduction"}, {"code", "before_fica"}, {"label", "401(k)"}, {"payItemId", nullptr},
       {"amount", stub.deducted}},
      {{"type", "employer_tax"}, {"code", "social_security"}, {"label", "Social Security"}, {"amount", stub.employer}},
  });
  // The splits add up to zero: 100000 + 7650 - 77350 - 30300. Wages sit at index 0 and the bank at
  // index 2, where the refusal test changes them.
  json splits = json::array({line(kWages, stub.gross)});
  // Without an employer tax there is no split for it, and the bank moves up to index 1.
  if (stub.employer) splits.push_back(line(kPayrollTaxes, stub.employer));
  splits.push_back(line(kChecking, -stub.net()));
  splits.push_back(line(kLiabilities, -(stub.withheld + stub.deducted + stub.employer)));
  json input = txn("paycheck", date, splits);
  input["payeeId"] = employee;
  return {{"txn", input}, {"lines", lines}};
}

// The pay date has to equal the date given to each paycheck, so a test that changes one passes the
// other as well. A null source is stored as manual.
json run(json paychecks, json source = nullptr, const std::string& pay_date = "2025-06-13") {
  return {{"payDate", pay_date}, {"periodStart", "2025-06-01"}, {"periodEnd", "2025-06-07"}, {"source", source},
          {"paychecks", std::move(paychecks)}};
}

class PayRuns : public LedgerCompany {
 protected:
  void SetUp() override {
    // The base fixture goes first because the rows below are added to the company it prepares.
    LedgerCompany::SetUp();
    company.exec("INSERT INTO accounts (id, code, name, type, subtype) VALUES (105, '6700', 'Wages', 'expense', NULL), "
                 "(106, '6710', 'Payroll Taxes', 'expense', NULL), "
                 "(107, '2300', 'Payroll Liabilities', 'liability', NULL);"
                 "INSERT INTO payees (id, name, is_employee) VALUES (5, 'Finn', 1), (6, 'Gus', 1)");
  }

  // A null id asks for a new run.
  app_state::Answer save_run(json input, json id = nullptr) { return call("save_pay_run", {{"id", id}, {"run", input}}); }

  // A refused save is reported with its text and gives 0, so the test can go on without reading a
  // number out of an error message.
  std::int64_t saved_run(json input, json id = nullptr) {
    auto answer = save_run(std::move(input), id);
    EXPECT_TRUE(answer.ok) << answer.value;
    EXPECT_TRUE(answer.value.is_number_integer());
    return answer.ok ? answer.value.get<std::int64_t>() : 0;
  }

  // Turns either result into one comparable string: a successful delete reads null, and a refusal
  // is its plain text without JSON quotes.
  std::string outcome(const app_state::Answer& answer) { return answer.ok ? answer.value.dump() : answer.value.get<std::string>(); }

  // The run's paychecks as "payee:transaction", ordered by payee.
  std::string paychecks_of(std::int64_t run_id) {
    // The sorting happens in the inner select because group_concat joins rows in the order they
    // reach it.
    return company.text("SELECT group_concat(t.payee_id || ':' || t.id, ' ') FROM (SELECT t.payee_id, t.id "
                             "FROM paychecks p JOIN transactions t ON t.id = p.transaction_id WHERE p.pay_run_id = " +
                             std::to_string(run_id) + " ORDER BY t.payee_id) t");
  }

  std::int64_t paycheck_of(std::int64_t run_id, std::int64_t employee) {
    // One row is enough, as a run holds at most one paycheck for an employee.
    return company.number("SELECT t.id FROM paychecks p JOIN transactions t ON t.id = p.transaction_id "
                          "WHERE p.pay_run_id = " + std::to_string(run_id) + " AND t.payee_id = " +
                          std::to_string(employee));
  }

  std::string stub_of(std::int64_t paycheck_id) {
    // Positions are printed too, so a gap or a wrong first number shows up as well as a wrong
    // order.
    return company.text("SELECT group_concat(position || ':' || type || ':' || amount, ' ') FROM (SELECT * FROM "
                        "paycheck_lines WHERE transaction_id = " + std::to_string(paycheck_id) + " ORDER BY position)");
  }

  // Every row payroll is kept in, to show a refusal changed nothing.
  std::string snapshot() {
    // group_concat over no rows is NULL, and without IFNULL one empty table would blank out the
    // whole text. Ids are part of it, so a row deleted and written again under another id counts
    // as a change.
    return company.text(
        "SELECT (SELECT IFNULL(group_concat(id || pay_date || IFNULL(period_start, '') || source, ','), '') FROM pay_runs)"
        " || '/' || (SELECT IFNULL(group_concat(transaction_id || ':' || pay_run_id, ','), '') FROM paychecks)"
        " || '/' || (SELECT IFNULL(group_concat(id || ':' || transaction_id || ':' || amount, ','), '') FROM paycheck_lines)"
        " || '/' || (SELECT IFNULL(group_concat(id || kind || date, ','), '') FROM transactions)"
        " || '/' || (SELECT IFNULL(group_concat(id || ':' || amount, ','), '') FROM splits)");
  }
};

TEST_F(PayRuns, SavesAManualRunWithEachStubInOrder) {
  // Finn's net is 200000 - 40000 - 0 = 160000. His deduction of 0 is there to show that a zero
  // line is still stored.
  const auto id = saved_run(run(json::array({paycheck(kEve), paycheck(kFinn, {200000, 40000, 0, 15300})})));
  EXPECT_EQ(company.text("SELECT pay_date || '|' || period_start || '|' || period_end || '|' || source || '|' || "
                         "(external_id IS NULL) FROM pay_runs WHERE id = " + std::to_string(id)),
            "2025-06-13|2025-06-01|2025-06-07|manual|1");
  const auto eve = paycheck_of(id, kEve), finn = paycheck_of(id, kFinn);
  EXPECT_EQ(stub_of(eve), "0:earning:100000 1:employee_tax:17650 2:deduction:5000 3:employer_tax:7650");
  // The earning line names no pay item, so that column is NULL and reads as a dash, while the
  // hours keep their fraction.
  EXPECT_EQ(company.text("SELECT code || '|' || label || '|' || hours || '|' || IFNULL(pay_item_id, '-') FROM "
                         "paycheck_lines WHERE position = 0 AND transaction_id = " + std::to_string(eve)),
            "hourly|Regular|40.5|-");
  EXPECT_EQ(stub_of(finn), "0:earning:200000 1:employee_tax:40000 2:deduction:0 3:employer_tax:15300");
  // Net pay leaves the bank; what was withheld and what the employer owes wait in liabilities.
  EXPECT_EQ(company.number("SELECT SUM(amount) FROM splits WHERE account_id = 100"), -(77350 + 160000));
  // Eve's share is 17650 + 5000 + 7650 = 30300 and Finn's is 40000 + 0 + 15300 = 55300.
  EXPECT_EQ(company.number("SELECT SUM(amount) FROM splits WHERE account_id = 107"), -(30300 + 55300));
  EXPECT_EQ(count("transactions WHERE kind = 'paycheck' AND date = '2025-06-13'"), 2);

  // An employer tax of 0 is a line of the stub, not of the entry.
  Stub no_employer;
  // The zero line adds nothing to the stub's debits, so 100000 still matches the wages split
  // standing alone.
  no_employer.employer = 0;
  const auto second = saved_run(run(json::array({paycheck(kGus, no_employer, "2025-06-20")}), "import", "2025-06-20"));
  EXPECT_EQ(stub_of(paycheck_of(second, kGus)), "0:earning:100000 1:employee_tax:17650 2:deduction:5000 3:employer_tax:0");
}

TEST_F(PayRuns, ResavingRewritesTheRunAndDeletesPaychecksLeftOut) {
  const auto id = saved_run(run(json::array({paycheck(kEve), paycheck(kFinn), paycheck(kGus)}), "import"));
  // The transaction ids are noted now to tell later whether a paycheck was rewritten in place or
  // replaced by a new one.
  const auto eve = paycheck_of(id, kEve), finn = paycheck_of(id, kFinn), gus = paycheck_of(id, kGus);

  // Eve's figures change and Finn's don't, but both need the new date because the run's pay date
  // moves to June 14.
  json eve_again = paycheck(kEve, {120000, 20000, 5000, 9180}, "2025-06-14");
  eve_again["id"] = eve;
  json finn_again = paycheck(kFinn, {}, "2025-06-14");
  finn_again["id"] = finn;
  // Finn now comes before Eve, and Gus is left out so that his paycheck is deleted. The source
  // says manual although the run was first saved as import.
  json again = run(json::array({finn_again, eve_again}), "manual", "2025-06-14");
  again["periodStart"] = nullptr;
  EXPECT_EQ(saved_run(again, id), id);
  // The source says where the run came from: a later save keeps it.
  EXPECT_EQ(company.text("SELECT pay_date || '|' || IFNULL(period_start, '-') || '|' || source FROM pay_runs"),
            "2025-06-14|-|import");
  // The ids are those from the first save, so both paychecks were rewritten in place.
  EXPECT_EQ(paychecks_of(id), "4:" + std::to_string(eve) + " 5:" + std::to_string(finn));
  EXPECT_EQ(stub_of(eve), "0:earning:120000 1:employee_tax:20000 2:deduction:5000 3:employer_tax:9180");
  // Two paychecks with four lines each: the old lines were replaced, not added to, and Gus's four
  // went with his paycheck.
  EXPECT_EQ(count("paycheck_lines"), 8);
  EXPECT_EQ(count("transactions WHERE id = " + std::to_string(gus)), 0);
  EXPECT_EQ(count("splits WHERE transaction_id = " + std::to_string(gus)), 0);

  // All-new paychecks: the run stays, with only them.
  EXPECT_EQ(saved_run(run(json::array({paycheck(kGus, {}, "2025-06-14")}), nullptr, "2025-06-14"), id), id);
  // This works only because Gus's new paycheck is stored before Eve's and Finn's are deleted. In
  // the other order the run would be empty for a moment and the pay_runs_empty trigger would
  // remove it.
  EXPECT_EQ(paychecks_of(id), "6:" + std::to_string(paycheck_of(id, kGus)));
  EXPECT_EQ(count("transactions"), 1);
  EXPECT_EQ(count("pay_runs"), 1);
}

TEST_F(PayRuns, EveryRefusalLeavesTheBooksAsTheyWere) {
  // This run gives the snapshot something to hold and supplies a real paycheck id that belongs to
  // a different run.
  const auto other = saved_run(run(json::array({paycheck(kGus)})));
  const auto other_paycheck = paycheck_of(other, kGus);
  const std::string before = snapshot();

  // The paycheck is taken by value, so each case changes its own copy.
  auto with_txn = [](json pay, const char* key, json value) {
    pay["txn"][key] = std::move(value);
    return pay;
  };
  auto with_line = [](json pay, const char* key, json value) {
    pay["lines"][1][key] = std::move(value);
    return pay;
  };
  // Wages and the bank both grow by a cent, so the entry balances at 107651 but no longer matches
  // the stub's 107650. That leaves the stub comparison as the check that refuses it.
  json off_by_a_cent = paycheck(kFinn);
  off_by_a_cent["txn"]["splits"][0]["amount"] = 100001;
  off_by_a_cent["txn"]["splits"][2]["amount"] = -77351;
  // Only the bank changes here. Debits stay at 107650 and agree with the stub, so the paycheck
  // gets as far as the store, which finds credits of 107651 and reports -1.
  json out_of_balance = paycheck(kFinn);
  out_of_balance["txn"]["splits"][2]["amount"] = -77351;
  json claimed = paycheck(kFinn);
  claimed["id"] = other_paycheck;
  json without_lines = paycheck(kFinn);
  without_lines.erase("lines");
  // Failures of the strict readers carry this prefix, and they come before a write is started.
  const std::string args = "invalid args `run` for command `save_pay_run`: ";

  struct Case {
    json run;
    json id;
    std::string refusal;
  };
  // The faulty paycheck comes second, after one that was saved in the write.
  auto second = [](json faulty) { return run(json::array({paycheck(kEve), std::move(faulty)})); };
  // No run or payee has the id 4242: as a run it is caught by the update's row count, as a payee
  // by the foreign key. Similarly, "payroll service" is text and passes the reader, so the
  // database turns it down, while the number 1 fails in the reader.
  const Case cases[] = {
      {run(json::array()), nullptr, kPayrollNeedsEmployeeText},
      {run(json::array({paycheck(kEve)})), 4242, kPayrollGoneText},
      {second(with_txn(paycheck(kFinn), "kind", "expense")), nullptr, kOnlyPaychecksText},
      {second(with_txn(paycheck(kFinn), "date", "2025-06-14")), nullptr, kPaycheckDateText},
      {second(claimed), nullptr, "Paycheck #" + std::to_string(other_paycheck) + " isn't part of this payroll."},
      {second(paycheck(kEve)), nullptr, "Eve has two paychecks in this payroll."},
      // Without payees the pair passes that check, and the store wants an employee.
      {run(json::array({with_txn(paycheck(kEve), "payeeId", nullptr), with_txn(paycheck(kFinn), "payeeId", nullptr)})),
       nullptr, "Choose an employee."},
      {second(with_line(paycheck(kFinn), "type", "bonus")), nullptr, kStubLineText},
      {second(with_line(paycheck(kFinn), "amount", -1)), nullptr, kStubLineText},
      {second(off_by_a_cent), nullptr, kStubEntryText},
      {second(out_of_balance), nullptr, "Debits and credits are out of balance by -1 cents."},
      {second(with_txn(paycheck(kFinn), "payeeId", 4242)), nullptr, "That names an account, contact or other record that doesn't exist."},
      {run(json::array({paycheck(kEve)}), "payroll service"), nullptr,
       "That holds a value the books don't accept."},
      {[] { json r = run(json::array({paycheck(kEve)})); r.erase("payDate"); return r; }(), nullptr,
       args + "missing field `payDate`"},
      {second(without_lines), nullptr, args + "missing field `lines`"},
      {second(with_txn(paycheck(kFinn), "splits", "none")), nullptr,
       args + "invalid type: string \"none\", expected a sequence"},
      {second(with_line(paycheck(kFinn), "amount", 1.5)), nullptr,
       args + "invalid type: floating point `1.5`, expected i64"},
      {run(json::array({{{"txn", "paycheck"}, {"lines", json::array()}}})), nullptr,
       args + "invalid type: string \"paycheck\", expected struct TransactionInput"},
      {run(json::array({paycheck(kEve)}), 1), nullptr, args + "invalid type: integer `1`, expected a string"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(save_run(c.run, c.id)), c.refusal) << c.run.dump();
    // Compared after every case, so leftovers point to the case that made them. Where a faulty
    // paycheck comes second, Eve's had already been stored and has to be gone again.
    EXPECT_EQ(snapshot(), before) << c.run.dump();
  }
}

TEST_F(PayRuns, ClosedAndReconciledPaychecksStayPut) {
  const auto id = saved_run(run(json::array({paycheck(kEve), paycheck(kFinn)})));
  const auto eve = paycheck_of(id, kEve);
  // Only Eve's bank split is marked as reconciled, so hers is the paycheck that can't be deleted
  // while Finn's can.
  company.exec("INSERT INTO reconciliations (id, account_id, statement_date, statement_balance) "
               "VALUES (1, 100, '2025-06-30', 0); UPDATE splits SET reconciliation_id = 1 WHERE account_id = 100 "
               "AND transaction_id = " + std::to_string(eve));
  const std::string before = snapshot();
  const std::string reconciled =
      "This transaction was reconciled in Checking on the 2025-06-30 statement. Undo that reconciliation before "
      "deleting it.";
  // With Eve left out, the save rewrites Finn's paycheck first and fails only when it comes to
  // deleting hers, so the rewrite has to be undone as well.
  json finn_only = paycheck(kFinn);
  finn_only["id"] = paycheck_of(id, kFinn);
  EXPECT_EQ(outcome(save_run(run(json::array({finn_only})), id)), reconciled);
  EXPECT_EQ(outcome(call("delete_pay_run", {{"id", id}})), reconciled);
  EXPECT_EQ(snapshot(), before);

  // The reconciliation mark is cleared so that the closing date is the only thing left to refuse.
  // The pay date, June 13, lies before the June 30 closing date.
  company.exec("UPDATE splits SET reconciliation_id = NULL; "
               "INSERT INTO settings (key, value) VALUES ('closing_date', '2025-06-30')");
  EXPECT_EQ(outcome(call("delete_pay_run", {{"id", id}})),
            "The books are closed through 06/30/2025. To change anything dated on or before then, move the closing "
            "date in Company settings first.");
  EXPECT_EQ(snapshot(), before);
}

TEST_F(PayRuns, DeletingRemovesTheRunWithItsLastPaycheck) {
  const auto id = saved_run(run(json::array({paycheck(kEve), paycheck(kFinn)})));
  const auto kept = saved_run(run(json::array({paycheck(kGus)})));
  // Deleting one paycheck as an ordinary transaction leaves the run in place while Finn's remains.
  // Once his is deleted too, the pay_runs_empty trigger removes the run.
  EXPECT_EQ(outcome(call("delete_transaction", {{"id", paycheck_of(id, kEve)}})), "null");
  EXPECT_EQ(count("pay_runs WHERE id = " + std::to_string(id)), 1);
  EXPECT_EQ(outcome(call("delete_transaction", {{"id", paycheck_of(id, kFinn)}})), "null");
  EXPECT_EQ(count("pay_runs WHERE id = " + std::to_string(id)), 0);

  EXPECT_EQ(outcome(call("delete_pay_run", {{"id", kept}})), "null");
  // Counts can't be negative, so a sum of 0 means that all four tables are empty.
  EXPECT_EQ(count("pay_runs") + count("paychecks") + count("paycheck_lines") + count("transactions"), 0);
  // The run is gone by now, so there are no paychecks to walk through and no row to delete, and
  // the answer is null again, not a refusal.
  EXPECT_EQ(outcome(call("delete_pay_run", {{"id", kept}})), "null");
}

}  // namespace
}  // namespace ledger
