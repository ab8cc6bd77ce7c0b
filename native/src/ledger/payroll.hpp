#pragma once
// Pay runs: one payroll's paychecks, all paid on its pay date. Each paycheck is
// an ordinary ledger transaction of kind paycheck, stored by the transaction
// store, with its stub (pay, taxes, deductions, employer taxes) kept beside it
// in paycheck_lines. Nothing here computes pay or taxes: the page sends the
// figures, and the checks below keep each stub and its entry in agreement.
//
// Both commands are one write: a payroll is saved, or deleted, whole or not
// at all.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ledger/input.hpp"
#include "lib/args.hpp"
#include "lib/result.hpp"
#include "writes/write_path.hpp"

namespace app_state {
class AppState;
}

namespace ledger {

inline constexpr const char* kPayrollNeedsEmployeeText = "Include at least one employee.";
inline constexpr const char* kPayrollGoneText = "This payroll no longer exists.";
inline constexpr const char* kOnlyPaychecksText = "A payroll can only hold paychecks.";
inline constexpr const char* kPaycheckDateText = "Every paycheck in a payroll is dated its pay date.";
inline constexpr const char* kStubLineText = "A paycheck has a line that isn't pay, a tax, or a deduction.";
inline constexpr const char* kStubEntryText = "A paycheck's entry doesn't match its pay and employer taxes.";

struct PaycheckInput {
  std::optional<std::int64_t> id;  // the paycheck's transaction, when it is saved already
  TransactionInput txn;
  std::vector<PaycheckLineInput> lines;  // the stub, in stub order
};

struct PayRunInput {
  std::string pay_date;
  std::optional<std::string> period_start;
  std::optional<std::string> period_end;
  std::optional<std::string> source;  // manual (also when none), import or service; kept from the first save
  std::vector<PaycheckInput> paychecks;
};

// The strict readers; a failure is the reader's description.
lib::Result<PaycheckInput> read_paycheck_input(const nlohmann::ordered_json& value);
lib::Result<PayRunInput> read_pay_run_input(const nlohmann::ordered_json& value);

// The transactions of a run's paychecks, as the database lists them.
lib::Result<std::vector<std::int64_t>> pay_run_paychecks(writes::Write& write, std::int64_t run_id);

// {id?, run} → the run's id. Creates the run, or rewrites run `id` (its pay
// date and period; its source stays), saves every paycheck with its stub in
// the order given, then deletes the run's paychecks that are no longer listed.
lib::Result<nlohmann::ordered_json> save_pay_run(app_state::AppState& app, const lib::Args& args);

// {id} → null. Deletes every paycheck of the run, then the run; a run that
// no longer exists is not an error.
lib::Result<nlohmann::ordered_json> delete_pay_run(app_state::AppState& app, const lib::Args& args);

}  // namespace ledger
