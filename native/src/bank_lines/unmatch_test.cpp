// Unmatching a bank line: the lines sharing its transactions go back to review
// together with their matches; an excluded line comes back too; an added line
// keeps its status; a new line is left alone.
#include "bank_lines/unmatch.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "app_state/app_state.hpp"
#include "testing/company_fixture.hpp"
#include "testing/test_app.hpp"

namespace bank_lines {
namespace {

using json = nlohmann::ordered_json;

// Five lines cover four statuses: 7 and 8 are matched, both pointing at transaction 30 and both
// holding match rows for 30 and 31; 9 is added with transaction 40; 10 is excluded and 11 new,
// neither with a transaction.
class UnmatchBankLine : public ::testing::Test {
 protected:
  void SetUp() override {
    company.exec(
        "INSERT INTO accounts (id, code, name, type, subtype) VALUES (100, '1000', 'Checking', 'asset', 'bank');"
        "INSERT INTO transactions (id, date, kind) VALUES (30, '2025-01-02', 'deposit'), (31, '2025-01-02', 'deposit'),"
        " (40, '2025-01-03', 'expense');"
        "INSERT INTO bank_lines (id, account_id, external_id, date, amount, description, status, transaction_id) VALUES"
        " (7, 100, 'csv:7', '2025-01-02', 100, 'a', 'matched', 30), (8, 100, 'csv:8', '2025-01-02', 200, 'b', 'matched', 30),"
        " (9, 100, 'csv:9', '2025-01-03', -50, 'c', 'added', 40), (10, 100, 'csv:10', '2025-01-04', -5, 'd', 'excluded', NULL),"
        " (11, 100, 'csv:11', '2025-01-05', -6, 'e', 'new', NULL);"
        "INSERT INTO bank_line_matches (bank_line_id, transaction_id) VALUES (7, 30), (7, 31), (8, 30), (8, 31), (9, 40);");
    app->current_company.set(company.open_company());
  }

  // A refusal still counts as an answer, so callers check ok themselves. The fallback failure
  // keeps them from reading an empty optional when the call gave nothing.
  app_state::Answer unmatch(std::int64_t id) {
    auto answer = testing_support::call_command(*app, "unmatch_bank_line", {{"lineId", id}});
    EXPECT_TRUE(answer);
    return answer.value_or(app_state::Answer::failure("no answer"));
  }

  // Joining NULL with || gives NULL in SQL, which would lose the status too; COALESCE turns a
  // missing transaction into a dash, as in "new|-".
  std::string line(std::int64_t id) {
    return company.text("SELECT status || '|' || COALESCE(transaction_id, '-') FROM bank_lines WHERE id = " +
                        std::to_string(id));
  }

  // Members are destroyed in reverse order, so the app goes first, while the company whose books
  // it has open still exists.
  testing_support::TestCompany company;
  testing_support::TestApp app;
};

TEST_F(UnmatchBankLine, ResetsEveryLineSharingATransactionAndTheirMatches) {
  auto answer = unmatch(7);
  ASSERT_TRUE(answer.ok) << answer.value;
  EXPECT_EQ(answer.value, json(nullptr));
  EXPECT_EQ(line(7), "new|-");
  EXPECT_EQ(line(8), "new|-");
  EXPECT_EQ(company.number("SELECT COUNT(*) FROM bank_line_matches WHERE bank_line_id IN (7, 8)"), 0);
  EXPECT_EQ(line(9), "added|40");
}

TEST_F(UnmatchBankLine, BringsBackExcludedKeepsAddedAndLeavesNewAlone) {
  ASSERT_TRUE(unmatch(10).ok);
  EXPECT_EQ(line(10), "new|-");
  ASSERT_TRUE(unmatch(9).ok);
  EXPECT_EQ(line(9), "added|40");
  EXPECT_EQ(company.number("SELECT COUNT(*) FROM bank_line_matches WHERE bank_line_id = 9"), 0);
  ASSERT_TRUE(unmatch(11).ok);
  EXPECT_EQ(line(11), "new|-");
}

TEST_F(UnmatchBankLine, ReadOnlyBooksRefuseAndChangeNothing) {
  // Replaces the writable opening that SetUp installed.
  app->current_company.set(company.open_company(/*read_only=*/true));
  auto answer = unmatch(7);
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value, json("These books are open read-only, so nothing can be changed here."));
  EXPECT_EQ(line(7), "matched|30");
}

}  // namespace
}  // namespace bank_lines
