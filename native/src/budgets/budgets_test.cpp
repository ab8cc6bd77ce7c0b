// Saving and deleting budgets: every refusal leaves the books as they were,
// a budget is replaced whole or not at all, and zero amounts are not stored.
#include "budgets/budgets.hpp"

#include "testing/ledger_test_support.hpp"
#include "writes/write_path.hpp"

namespace budgets {
namespace {

using namespace ledger_testing;

// These ids match the literal ones in SetUp's INSERTs, so the two must change together.
inline constexpr std::int64_t kProject = 1, kOption = 1;

// The amount is taken as json, not as an integer, so a test can hand the reader 12.5 cents. The
// month goes through unchecked for the same reason.
json budget_line(std::int64_t account, const std::string& month, json amount) {
  return {{"accountId", account}, {"month", month}, {"amount", std::move(amount)}};
}

// Leaves out projectId and optionId, which makes a budget for the whole company; a test that wants
// one of them adds the key afterwards.
json plan(const std::string& name, const std::string& start, json lines) {
  return {{"name", name}, {"startMonth", start}, {"lines", std::move(lines)}};
}

// A company with one project and one tracking option to budget for. The helpers go through the
// commands themselves, while the results are read back with SQL, so a test sees what was stored
// and not what a command claims.
class Budgets : public LedgerCompany {
 protected:
  // The base class goes first: the project belongs to customer 1, which isn't inserted here. The
  // category comes before the option that refers to it.
  void SetUp() override {
    LedgerCompany::SetUp();
    company.exec(
        "INSERT INTO projects (id, customer_id, name) VALUES (1, 1, 'Kitchen');"
        "INSERT INTO tracking_categories (id, name, position) VALUES (1, 'Region', 1);"
        "INSERT INTO tracking_options (id, category_id, name) VALUES (1, 1, 'North');");
  }

  static json args(const json& budget, json id) { return {{"id", std::move(id)}, {"budget", budget}}; }
  // A null id makes a new budget; the id of an existing one replaces that budget.
  std::int64_t saved(const json& budget, json id = nullptr) { return id_from("save_budget", args(budget, id)); }
  std::string refusal(const json& budget, json id = nullptr) { return failure_of("save_budget", args(budget, id)); }

  // The budget's lines as "account month amount", in account and month order.
  std::string lines_of(std::int64_t budget) {
    // The inner SELECT sorts and the outer one joins, so the text doesn't depend on the order the
    // lines were saved in. Without any lines group_concat answers NULL, which is why an emptied
    // budget is checked by counting rows.
    return company.text(
        "SELECT group_concat(line, ', ') FROM (SELECT account_id || ' ' || month || ' ' || amount AS line "
        "FROM budget_lines WHERE budget_id = " + std::to_string(budget) + " ORDER BY account_id, month)");
  }

  std::string snapshot() {
    // In SQL, joining NULL to a text gives NULL, and group_concat skips NULLs: without the IFNULLs
    // a budget without a project or option would drop out of the snapshot unseen. The whole text
    // is NULL too when either table is empty, so a test needs at least one budget with a line
    // before it compares.
    return company.text(
        "SELECT (SELECT group_concat(id || name || start_month || IFNULL(project_id, '-') || IFNULL(option_id, '-')) "
        "FROM budgets) || '|' || (SELECT group_concat(budget_id || account_id || month || amount) FROM budget_lines)");
  }
};

TEST_F(Budgets, EveryRefusalLeavesTheBudgetsAsTheyWere) {
  // This budget has three uses: it gives the snapshot something to hold, its name and year are
  // what a later case clashes with, and it is the one that a replacement and a deletion are
  // refused for.
  const auto kept = saved(plan("Plan", "2026-07", json::array({budget_line(kSales, "2026-07", 100000)})));
  json both = plan("Both", "2026-01", json::array());
  both["projectId"] = kProject;
  both["optionId"] = kOption;
  // Written out by hand because budget_line always sets a month.
  json missing_month = plan("X", "2026-01", json::array({{{"accountId", kSales}, {"amount", 5}}}));
  json no_lines = {{"name", "X"}, {"startMonth", "2026-01"}};

  struct Case {
    json budget;
    json id;
    std::string refusal;
  };
  const std::string invalid = "invalid args `budget` for command `save_budget`: ";
  // Some cases are wrong in two ways or only partly wrong. The blank name comes with month 13, so
  // its text proves the name is checked first. In the year from 2026-07, 2027-06 is the last month
  // and passes, while 2026-06 is refused. A second amount for 2026-08 is a duplicate even though
  // it is zero and wouldn't be stored. The lines with a missing or a bank account follow a good
  // line, so a save that kept the good one would show in the snapshot.
  const Case cases[] = {
      // The argument reader: whole cents, every field present.
      {plan("X", "2026-01", json::array({budget_line(kSales, "2026-01", 12.5)})), nullptr,
       invalid + "invalid type: floating point `12.5`, expected i64"},
      {missing_month, nullptr, invalid + "missing field `month`"},
      {no_lines, nullptr, invalid + "missing field `lines`"},
      {{{"name", 7}, {"startMonth", "2026-01"}, {"lines", json::array()}}, nullptr,
       invalid + "invalid type: integer `7`, expected a string"},
      // The command's own checks, in order.
      {plan(" \t ", "2026-13", json::array()), nullptr, "Name the budget, like 2027 Plan."},
      {plan("X", "2026-13", json::array()), nullptr, "Choose the budget's fiscal year."},
      {plan("X", "2026-7", json::array()), nullptr, "Choose the budget's fiscal year."},
      {plan("X", "2026-00", json::array()), nullptr, "Choose the budget's fiscal year."},
      {plan("X", "+026-07", json::array()), nullptr, "Choose the budget's fiscal year."},
      {plan("X", "2026-07-01", json::array()), nullptr, "Choose the budget's fiscal year."},
      {both, nullptr, "A budget is for one project or one category option, not both."},
      {plan("X", "2026-07", json::array({budget_line(kSales, "2027-06", 1), budget_line(kSales, "2026-06", 1)})),
       nullptr, "2026-06 isn't in this budget's year."},
      {plan("X", "2026-07", json::array({budget_line(kSales, "2026-7", 1)})), nullptr,
       "2026-7 isn't in this budget's year."},
      {plan("X", "2026-07", json::array({budget_line(kSales, "2026-08", 1), budget_line(kSales, "2026-08", 0)})),
       nullptr, "An account has two amounts for the same month."},
      // In the books.
      {plan("X", "2026-07", json::array({budget_line(kSales, "2026-08", 1), budget_line(4242, "2026-08", 1)})),
       nullptr, "One of the budget's accounts no longer exists."},
      {plan("X", "2026-07", json::array({budget_line(kSales, "2026-08", 1), budget_line(kChecking, "2026-08", 1)})),
       nullptr, "Budgets are for income and expense accounts only."},
      {plan("Plan", "2026-07", json::array()), nullptr, kNameTakenText},
      {plan("Other", "2026-07", json::array()), 4242, "This budget no longer exists."},
      // Replacing the kept budget with a bank line changes nothing of it.
      {plan("Plan", "2026-07", json::array({budget_line(kChecking, "2026-07", 5)})), kept,
       "Budgets are for income and expense accounts only."},
  };
  const auto before = snapshot();
  // Compared after every case, so a refusal that wrote something is reported with its own budget
  // and not at the end.
  for (const auto& c : cases) {
    EXPECT_EQ(refusal(c.budget, c.id), c.refusal) << c.budget.dump();
    EXPECT_EQ(snapshot(), before) << c.budget.dump();
  }

  // Comes last, because from here on the app holds the company read-only and can't save. Both
  // requests are valid apart from that, so the refusal can only be about writing.
  app->current_company.set(company.open_company(/*read_only=*/true));
  EXPECT_EQ(refusal(plan("Y", "2026-01", json::array())), writes::kReadOnlyText);
  EXPECT_EQ(call("delete_budget", {{"id", kept}}).value, writes::kReadOnlyText);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(Budgets, AYearRunsTwelveMonthsFromItsStartAndStoresNoZeroLine) {
  json lines = json::array();
  // The first and last month of the year and both sides of the turn of the calendar year.
  for (const char* month : {"2026-07", "2026-12", "2027-01", "2027-06"}) lines.push_back(budget_line(kSales, month, 310000));
  lines.push_back(budget_line(kSupplies, "2026-09", 0));
  lines.push_back(budget_line(kSupplies, "2026-10", -2500));  // a refund planned: stored as given
  json for_project = plan("2027 Plan", "2026-07", lines);
  for_project["projectId"] = kProject;
  const auto id = saved(for_project);
  // Supplies (17) had a zero for 2026-09 and -2500 for 2026-10: only the zero is missing.
  EXPECT_EQ(lines_of(id), "11 2026-07 310000, 11 2026-12 310000, 11 2027-01 310000, 11 2027-06 310000, "
                          "17 2026-10 -2500");
  EXPECT_EQ(company.text("SELECT name || '|' || start_month || '|' || project_id || '|' || IFNULL(option_id, '-') "
                         "FROM budgets WHERE id = " + std::to_string(id)),
            "2027 Plan|2026-07|1|-");

  // The same name for another year, this one for a tracking option.
  json next_year = plan("2027 Plan", "2027-07", json::array());
  // A name has to be unique within one fiscal year only, so 2027-07 may use it again.
  next_year["optionId"] = kOption;
  EXPECT_NE(saved(next_year), id);
  EXPECT_EQ(count("budgets"), 2);
}

TEST_F(Budgets, ReplacingRewritesEverythingOrNothing) {
  const auto id = saved(plan("Plan", "2026-01",
                             json::array({budget_line(kSales, "2026-01", 100), budget_line(kSupplies, "2026-02", 200)})));
  const auto other = saved(plan("Other", "2026-01", json::array({budget_line(kSales, "2026-03", 300)})));

  // Renamed onto the other budget's name: refused, the first keeps its lines.
  EXPECT_EQ(refusal(plan("Other", "2026-01", json::array({budget_line(kSales, "2026-05", 1)})), id), kNameTakenText);
  EXPECT_EQ(lines_of(id), "11 2026-01 100, 17 2026-02 200");

  // The year from 2026-04 ends with 2027-03, a month outside the old year from 2026-01. The save
  // passes only if lines are checked against the new start month.
  json moved = plan("Plan B", "2026-04", json::array({budget_line(kSupplies, "2027-03", 900)}));
  moved["optionId"] = kOption;
  EXPECT_EQ(saved(moved, id), id);
  EXPECT_EQ(lines_of(id), "17 2027-03 900");
  EXPECT_EQ(company.text("SELECT name || '|' || start_month || '|' || option_id FROM budgets WHERE id = " +
                         std::to_string(id)),
            "Plan B|2026-04|1");

  // All zero: the budget stays, with no lines.
  EXPECT_EQ(saved(plan("Plan B", "2026-04", json::array({budget_line(kSales, "2026-04", 0)})), id), id);
  // Saving replaces all lines, so leaving out the zero also removes the earlier 2027-03 line.
  EXPECT_EQ(count("budget_lines WHERE budget_id = " + std::to_string(id)), 0);
  EXPECT_EQ(lines_of(other), "11 2026-03 300");
}

TEST_F(Budgets, DeletingTakesTheLinesAndForgetsWhatIsGone) {
  // Switched on before the first save, so the deletion further down is captured.
  capture_changes();
  const auto id = saved(plan("Plan", "2026-01", json::array({budget_line(kSales, "2026-01", 100)})));
  const auto other = saved(plan("Other", "2026-01", json::array({budget_line(kSales, "2026-01", 100)})));
  auto deleted = call("delete_budget", {{"id", id}});
  EXPECT_TRUE(deleted.ok && deleted.value.is_null()) << deleted.value;
  EXPECT_EQ(count("budgets"), 1);
  EXPECT_EQ(count("budget_lines WHERE budget_id = " + std::to_string(other)), 1);
  // One line in total and one for the other budget: the deleted budget left no orphans behind.
  EXPECT_EQ(count("budget_lines"), 1);
  // A write like any other: its deletions are captured for the other computers.
  EXPECT_EQ(count("sync_outbox WHERE table_name = 'budgets' AND action = 'delete'"), 1);

  // The same id once more: success with null, not the "no longer exists" that saving to a missing
  // budget gives.
  auto again = call("delete_budget", {{"id", id}});
  EXPECT_TRUE(again.ok && again.value.is_null()) << again.value;
  EXPECT_EQ(count("budgets"), 1);
}

}  // namespace
}  // namespace budgets
