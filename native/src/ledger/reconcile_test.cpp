// Reconciling an account against statements: the ticked splits must bring the
// last statement balance to the new one, each split counts once, and only the
// newest reconciliation can be undone.
#include "ledger/reconcile.hpp"

#include <limits>

#include "testing/ledger_test_support.hpp"

namespace ledger {
namespace {

using namespace ledger_testing;

class Reconciling : public LedgerCompany {
 protected:
  // A deposit (or, negative, a payment) of the checking account; answers its
  // checking split's id.
  std::int64_t checking_line(std::int64_t amount, const std::string& date) {
    const auto id = saved(txn(amount > 0 ? "deposit" : "expense", date,
                              json::array({line(kChecking, amount), line(kSupplies, -amount)})));
    return company.number("SELECT id FROM splits WHERE account_id = 100 AND transaction_id = " + std::to_string(id));
  }

  json finish(const std::string& date, std::int64_t balance, json split_ids, std::int64_t account = kChecking) {
    return call("finish_reconciliation", {{"accountId", account},
                                          {"statementDate", date},
                                          {"statementBalance", balance},
                                          {"splitIds", std::move(split_ids)}})
        .value;
  }

  json undo(std::int64_t account = kChecking) { return call("undo_reconciliation", {{"accountId", account}}).value; }

  std::string marked() {
    return company.text("SELECT group_concat(id, ' ') FROM (SELECT id FROM splits WHERE reconciliation_id IS NOT NULL ORDER BY id)");
  }
};

TEST_F(Reconciling, StatementsFinishFromTheLastBalanceAndUndoNewestFirst) {
  const auto deposit = checking_line(100000, "2025-03-05");
  const auto check = checking_line(-25000, "2025-03-20");
  const auto april = checking_line(-1205, "2025-04-01");

  // First reconciliation: beginning 0; a line after the statement date.
  EXPECT_EQ(finish("2025-03-31", 73795, {deposit, check, april}),
            json("A checked line is dated 2025-04-01, after the statement date."));
  const json first = finish("2025-03-31", 75000, {deposit, check});
  ASSERT_TRUE(first.is_number_integer()) << first;
  EXPECT_EQ(company.text("SELECT statement_date || '|' || statement_balance || '|' || "
                         "COALESCE(statement_file_name, '-') FROM reconciliations"),
            "2025-03-31|75000|-");

  // Off either way reads the same; an earlier date is refused; the same
  // date, with nothing new cleared, is accepted.
  EXPECT_EQ(finish("2025-04-30", 73795 - 1205, {april}),
            json("The cleared lines don't add up to the statement balance yet (off by 12.05)."));
  EXPECT_EQ(finish("2025-04-30", 75000, {april}),
            json("The cleared lines don't add up to the statement balance yet (off by 12.05)."));
  EXPECT_EQ(finish("2025-03-30", 75000, json::array()),
            json("This account is already reconciled through 2025-03-31."));
  const json again = finish("2025-03-31", 75000, json::array());
  ASSERT_TRUE(again.is_number_integer()) << again;
  const json second = finish("2025-04-30", 73795, {april});
  ASSERT_TRUE(second.is_number_integer()) << second;
  EXPECT_EQ(marked(), std::to_string(deposit) + " " + std::to_string(check) + " " + std::to_string(april));

  // Undo twice: the April statement, then the empty second one of March.
  EXPECT_EQ(undo(), json(nullptr));
  EXPECT_EQ(marked(), std::to_string(deposit) + " " + std::to_string(check));
  EXPECT_EQ(undo(), json(nullptr));
  EXPECT_EQ(company.number("SELECT id FROM reconciliations"), first.get<std::int64_t>());
  EXPECT_EQ(undo(), json(nullptr));
  EXPECT_EQ(marked(), "");
  EXPECT_EQ(undo(), json("This account has no reconciliations to undo."));
}

TEST_F(Reconciling, ASplitTickedTwiceCountsOnce) {
  const auto deposit = checking_line(50000, "2025-03-05");
  EXPECT_EQ(finish("2025-03-31", 100000, {deposit, deposit}),
            json("The cleared lines don't add up to the statement balance yet (off by 500.00)."));
  const json id = finish("2025-03-31", 50000, {deposit, deposit});
  ASSERT_TRUE(id.is_number_integer()) << id;
  EXPECT_EQ(company.number("SELECT COUNT(*) FROM splits WHERE reconciliation_id = " + id.dump()), 1);
}

TEST_F(Reconciling, RefusesWhatCannotBeCleared) {
  const auto deposit = checking_line(50000, "2025-03-05");
  const auto other = company.number("SELECT id FROM splits WHERE account_id = 17");
  for (const char* date : {"2025-02-30", "03/31/2025", "", "2025-3-31"})
    EXPECT_EQ(finish(date, 50000, {deposit}), json("Choose a date.")) << date;
  EXPECT_EQ(finish("2025-03-31", 50000, {12345}), json("A checked line no longer exists. Reload and try again."));
  EXPECT_EQ(finish("2025-03-31", -50000, {other}), json("A checked line belongs to a different account."));
  ASSERT_TRUE(finish("2025-03-31", 50000, {deposit}).is_number_integer());
  EXPECT_EQ(finish("2025-04-30", 100000, {deposit}), json("A checked line is already reconciled."));
  // Far beyond any balance: the difference is still told right.
  EXPECT_EQ(finish("2025-04-30", std::numeric_limits<std::int64_t>::min(), json::array()),
            json("The cleared lines don't add up to the statement balance yet (off by 92233720368548258.08)."));
  EXPECT_EQ(count("reconciliations"), 1);
  app->current_company.set(company.open_company(/*read_only=*/true));
  EXPECT_EQ(undo(), json(writes::kReadOnlyText));
}

}  // namespace
}  // namespace ledger
