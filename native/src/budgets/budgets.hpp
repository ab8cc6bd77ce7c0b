#pragma once
// Budgets: a plan for one fiscal year (twelve months from its start month),
// for the whole company, one project or one tracking option, holding per
// income or expense account and month a planned amount in the account's
// natural sign. Nothing posts from a budget. The page reads budgets with its
// own SQL; these two commands are the only writers, each one write of the
// open company file, so a budget is replaced completely or not at all.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/args.hpp"
#include "lib/result.hpp"

namespace app_state {
class AppState;
}

namespace budgets {

struct BudgetLineInput {
  std::int64_t account_id = 0;
  std::string month;        // "YYYY-MM"
  std::int64_t amount = 0;  // cents, income and expenses both positive
};

struct BudgetInput {
  std::string name;
  std::string start_month;  // "YYYY-MM", the fiscal year's first month
  std::optional<std::int64_t> project_id;
  std::optional<std::int64_t> option_id;
  std::vector<BudgetLineInput> lines;
};

// Strict readers (lib/records.hpp): every field of a line and name,
// startMonth and lines of a budget are required; amounts are whole cents.
lib::Result<BudgetLineInput> read_budget_line_input(const nlohmann::ordered_json& value);
lib::Result<BudgetInput> read_budget_input(const nlohmann::ordered_json& value);

inline constexpr const char* kNameTakenText = "Another budget for that year already has that name.";

// The budgets row's name clash, in words; any other error as its own text.
lib::Failure budget_name_taken_message(const std::string& error);

// The twelve months "YYYY-MM" of the fiscal year that starts at `start_month`,
// or none when it is not four digits, "-" and a month 01 to 12.
std::optional<std::vector<std::string>> fiscal_year_months(std::string_view start_month);

// {id?, budget} → the budget's id. Without an id a new budget; with one, the
// budget's name, year, project or option and all its lines are replaced.
// Lines of amount zero are not stored.
lib::Result<nlohmann::ordered_json> save_budget(app_state::AppState& app, const lib::Args& args);

// {id} → null. Deleting a budget that is already gone changes nothing.
lib::Result<nlohmann::ordered_json> delete_budget(app_state::AppState& app, const lib::Args& args);

}  // namespace budgets
