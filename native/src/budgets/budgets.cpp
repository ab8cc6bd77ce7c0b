/*
 * Reads, checks and stores budgets for a fiscal year: a header row in budgets, and a row in
 * budget_lines for each account and month with a nonzero amount. A save turns the JSON argument
 * into a BudgetInput, checks what needs no database, then within one write checks the accounts,
 * stores the header and adds the lines. Saving over an existing budget replaces it whole: its old
 * lines are deleted first, so a line missing from the input is gone afterwards. Each step hands
 * its failure straight back to its caller.
 */
#include "budgets/budgets.hpp"

#include <cstdio>
#include <set>
#include <utility>

#include "app_state/app_state.hpp"
#include "ledger/query.hpp"
#include "lib/amounts.hpp"
#include "lib/records.hpp"
#include "lib/text.hpp"
#include "writes/write_path.hpp"

namespace budgets {

namespace {

using json = nlohmann::ordered_json;
using ledger::execute;
using ledger::params;

// --- Checks on the input alone ------------------------------------------------

lib::Status check_lines(const BudgetInput& budget, const std::vector<std::string>& months) {
  // Months are compared as text. With a start of 2025-07 the set runs from 2025-07 to 2026-06, so
  // a line for 2025-06 is refused.
  const std::set<std::string> year(months.begin(), months.end());
  std::set<std::pair<std::int64_t, std::string>> seen;
  for (const auto& line : budget.lines) {
    if (!year.contains(line.month)) return lib::fail(line.month + " isn't in this budget's year.");
    // The second part of emplace's result is false when the pair is already present. Zero amounts
    // count here too, since they are dropped only later, while storing.
    if (!seen.emplace(line.account_id, line.month).second)
      return lib::fail("An account has two amounts for the same month.");
    if (!lib::cents_in_range(line.amount)) return lib::fail(lib::kAmountTooLargeText);
  }
  return {};
}

lib::Status check_budget(const BudgetInput& budget) {
  // Stored as sent; the page trims it, and a name of only white space would
  // list as nothing.
  if (lib::trim_white_space(budget.name).empty()) return lib::fail("Name the budget, like 2027 Plan.");
  // Building the months also validates the start month; an empty result means it was malformed.
  auto months = fiscal_year_months(budget.start_month);
  if (!months) return lib::fail("Choose the budget's fiscal year.");
  // Having neither is accepted. Presence is what counts, not the value of the id.
  if (budget.project_id && budget.option_id)
    return lib::fail("A budget is for one project or one category option, not both.");
  return check_lines(budget, *months);
}

// --- Writing ------------------------------------------------------------------

// Every account named by a line must still be an income or expense account.
lib::Status check_accounts(writes::Write& write, const BudgetInput& budget) {
  // An account can appear once for each of twelve months; remembering it means one query per
  // account instead of one per line.
  std::set<std::int64_t> checked;
  for (const auto& line : budget.lines) {
    if (!checked.insert(line.account_id).second) continue;
    auto type = ledger::query_value(write, "SELECT type FROM accounts WHERE id = ?", params(line.account_id));
    if (!type) return type.failure();
    if (!type->is_string()) return lib::fail("One of the budget's accounts no longer exists.");
    const auto text = type->get<std::string>();
    if (text != "income" && text != "expense") return lib::fail("Budgets are for income and expense accounts only.");
  }
  return {};
}

// The order must match the placeholders of both statements in write_header: the update appends the
// id at the end, the insert puts it in front.
json header_values(const BudgetInput& budget) {
  return params(budget.name, budget.start_month, ledger::or_null(budget.project_id),
                ledger::or_null(budget.option_id));
}

// The budget's row, replaced or new, with no lines left under it.
lib::Result<std::int64_t> write_header(writes::Write& write, std::optional<std::int64_t> id,
                                       const BudgetInput& budget) {
  json values = header_values(budget);
  if (id) {
    values.push_back(*id);
    auto updated = execute(
        write, "UPDATE budgets SET name = ?, start_month = ?, project_id = ?, option_id = ? WHERE id = ?", values);
    if (!updated) return budget_name_taken_message(updated.error());
    // No row touched means the id is unknown, so the save stops before any line is deleted or
    // added.
    if (*updated != 1) return lib::fail("This budget no longer exists.");
    if (auto cleared = execute(write, "DELETE FROM budget_lines WHERE budget_id = ?", params(*id)); !cleared)
      return cleared.failure();
    return *id;
  }
  auto fresh = writes::new_id(write, "budgets");
  if (!fresh) return fresh.failure();
  values.insert(values.begin(), *fresh);
  auto inserted = execute(
      write, "INSERT INTO budgets (id, name, start_month, project_id, option_id) VALUES (?, ?, ?, ?, ?)", values);
  if (!inserted) return budget_name_taken_message(inserted.error());
  return *fresh;
}

// Accounts are checked before the first row is written. The answer is the budget's id, which is
// how the caller learns the id of a new one.
lib::Result<json> store_budget(writes::Write& write, std::optional<std::int64_t> id, const BudgetInput& budget) {
  if (auto accounts = check_accounts(write, budget); !accounts) return accounts.failure();
  auto budget_id = write_header(write, id, budget);
  if (!budget_id) return budget_id.failure();
  // A month without a line reads as zero, so a zero line would only be noise.
  for (const auto& line : budget.lines) {
    if (line.amount == 0) continue;
    auto line_id = writes::new_id(write, "budget_lines");
    if (!line_id) return line_id.failure();
    auto inserted = execute(write,
                            "INSERT INTO budget_lines (id, budget_id, account_id, month, amount) VALUES (?, ?, ?, ?, ?)",
                            params(*line_id, *budget_id, line.account_id, line.month, line.amount));
    if (!inserted) return inserted.failure();
  }
  return json(*budget_id);
}

// Empty text passes as well, so the caller must fix the length first, as fiscal_year_months does.
bool is_digits(std::string_view text) { return text.find_first_not_of("0123456789") == std::string_view::npos; }

}  // namespace

lib::Result<BudgetLineInput> read_budget_line_input(const json& value) {
  using L = BudgetLineInput;
  static const std::vector<lib::RecordField<L>> fields = {
      lib::integer_field("accountId", &L::account_id),
      lib::text_field("month", &L::month),
      lib::integer_field("amount", &L::amount),
  };
  return lib::read_record(value, "BudgetLineInput", fields, {"accountId", "month", "amount"});
}

// The last list leaves out projectId and optionId, the two optional fields. Each element of lines
// goes through read_budget_line_input.
lib::Result<BudgetInput> read_budget_input(const json& value) {
  using B = BudgetInput;
  static const std::vector<lib::RecordField<B>> fields = {
      lib::text_field("name", &B::name),
      lib::text_field("startMonth", &B::start_month),
      lib::optional_integer_field("projectId", &B::project_id),
      lib::optional_integer_field("optionId", &B::option_id),
      lib::record_list_field("lines", &B::lines, &read_budget_line_input),
  };
  return lib::read_record(value, "BudgetInput", fields, {"name", "startMonth", "lines"});
}

// Relies on SQLite's wording, which lists the constraint's columns in their declared order;
// changing that order or the names would let the raw error through. The same name may be used
// again with another start month.
lib::Failure budget_name_taken_message(const std::string& error) {
  if (error.find("UNIQUE constraint failed: budgets.start_month, budgets.name") != std::string::npos)
    return lib::fail(kNameTakenText);
  return lib::fail(error);
}

// Twelve consecutive months from the start, as YYYY-MM: 2025-07 gives 2025-07 to 2025-12, then
// 2026-01 to 2026-06. Malformed text gives nullopt.
std::optional<std::vector<std::string>> fiscal_year_months(std::string_view start_month) {
  // Digits only: a sign or a blank would pass a number parser but not the
  // table's own check, which would then refuse with the database's words.
  if (start_month.size() != 7 || start_month[4] != '-') return std::nullopt;
  const auto year_text = start_month.substr(0, 4);
  const auto month_text = start_month.substr(5, 2);
  if (!is_digits(year_text) || !is_digits(month_text)) return std::nullopt;
  // The conversions can't throw, because both parts are nonempty, all digits and at most four
  // long.
  int year = std::stoi(std::string(year_text));
  int month = std::stoi(std::string(month_text));
  if (month < 1 || month > 12) return std::nullopt;
  std::vector<std::string> months;
  for (int i = 0; i < 12; ++i) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d", year, month);
    months.emplace_back(text);
    // After month 12 the count restarts at 1 in the next year; a start in January reaches this
    // only after its last month is stored.
    if (++month > 12) {
      month = 1;
      ++year;
    }
  }
  return months;
}

// A malformed argument is reported first, then books that can't be written, then problems with the
// budget's content. Without an id the budget is stored as new.
lib::Result<json> save_budget(app_state::AppState& app, const lib::Args& args) {
  auto budget = lib::read_record_arg(args.json("budget"), "budget", "save_budget", &read_budget_input);
  if (!budget) return budget.failure();
  auto pool = writes::write_pool(app);
  if (!pool) return pool.failure();
  if (auto checked = check_budget(*budget); !checked) return checked.failure();
  const auto id = args.optional_integer("id");
  return writes::in_write(app.sync_wake, *pool,
                           [&](writes::Write& write) { return store_budget(write, id, *budget); });
}

lib::Result<json> delete_budget(app_state::AppState& app, const lib::Args& args) {
  auto pool = writes::write_pool(app);
  if (!pool) return pool.failure();
  const auto id = args.integer("id");
  return writes::in_write(app.sync_wake, *pool, [&](writes::Write& write) -> lib::Result<json> {
    // Lines go before the header, so no line is left naming a deleted budget. Row counts aren't
    // looked at, so an unknown id also answers null.
    for (const char* sql : {"DELETE FROM budget_lines WHERE budget_id = ?", "DELETE FROM budgets WHERE id = ?"})
      if (auto deleted = execute(write, sql, params(id)); !deleted) return deleted.failure();
    return json(nullptr);
  });
}

}  // namespace budgets
