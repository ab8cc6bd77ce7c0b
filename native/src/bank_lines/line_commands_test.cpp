// Matching, merging, excluding and deleting bank lines: each command handles
// only waiting lines, and a line handled by another write first fails the
// whole command with nothing changed.
#include "bank_lines/line_commands.hpp"

#include <filesystem>
#include <fstream>

#include "bank_lines/test_support.hpp"
#include "company/file_names.hpp"

namespace bank_lines {
namespace {

using namespace bank_lines_testing;
namespace fs = std::filesystem;

class BankLineCommands : public BankLinesCompany {
 protected:
  void SetUp() override {
    // The base class has to run first, as it sets up the company that the insert below writes to.
    BankLinesCompany::SetUp();
    company.exec("INSERT INTO transactions (id, date, kind) VALUES (30, '2025-03-01', 'deposit'), "
                 "(31, '2025-03-02', 'deposit'), (40, '2025-03-03', 'expense')");
  }

  json match(json lines, json transactions) {
    return answer("match_bank_lines", {{"lineIds", std::move(lines)}, {"transactionIds", std::move(transactions)}});
  }

  // The pairs are sorted before they are joined, so the text doesn't depend on the order in which
  // the rows were inserted.
  std::string matches() {
    return company.text("SELECT group_concat(pair, ' ') FROM (SELECT bank_line_id || ':' || transaction_id AS pair "
                        "FROM bank_line_matches ORDER BY bank_line_id, transaction_id)");
  }
};

TEST_F(BankLineCommands, MatchingPointsEveryLineAtTheFirstTransactionWithARowForEach) {
  waiting_lines({7, 8, 9});
  EXPECT_EQ(match({7, 8}, {30, 31}), json(nullptr));
  EXPECT_EQ(line_state(7), "matched|30");
  EXPECT_EQ(line_state(8), "matched|30");
  EXPECT_EQ(matches(), "7:30 7:31 8:30 8:31");

  // Again, or together with a line still waiting: nothing of it stays.
  EXPECT_EQ(match({7}, {31}), json("That line was already handled."));
  EXPECT_EQ(match({9, 8}, {40}), json("That line was already handled."));
  EXPECT_EQ(line_state(9), "new|-");
  EXPECT_EQ(matches(), "7:30 7:31 8:30 8:31");

  // The first transaction as sent is the one the line keeps.
  EXPECT_EQ(match({9}, {40, 30}), json(nullptr));
  // Transaction 40 is kept although 30 has the lower id: the order sent decides, not the order of
  // the ids.
  EXPECT_EQ(line_state(9), "matched|40");
}

// The files chosen on a waiting line go onto the transaction it is matched
// to in the same write: a file that can't be stored leaves the line waiting.
TEST_F(BankLineCommands, MatchingAttachesTheLinesFilesInTheSameWrite) {
  waiting_lines({7});
  const fs::path slip = company.path().parent_path() / "slip.pdf";
  std::ofstream(slip) << "%PDF-1.4 slip";
  // Only files the user picked may be attached, so the path has to be registered before the
  // command accepts it.
  app->picked_paths.add(slip.string());
  const json files = json::array({json{{"path", slip.string()}}});
  auto match_with_files = [&] {
    return answer("match_bank_lines", {{"lineIds", {7}}, {"transactionIds", {40}}, {"attachments", files}});
  };
  // The attachment is stored after the line has been matched, so a failure at this point shows
  // whether the earlier steps are undone.
  company.exec("CREATE TRIGGER injected_failure BEFORE INSERT ON attachments BEGIN SELECT RAISE(ABORT, 'The disk is full.'); END");
  EXPECT_EQ(match_with_files(), json("The disk is full."));
  EXPECT_EQ(line_state(7), "new|-");
  // The copied file must be gone as well as its row; empty folders may stay behind.
  for (const auto& entry : fs::recursive_directory_iterator(company::attachments_folder(company.path())))
    EXPECT_FALSE(entry.is_regular_file()) << entry.path();
  company.exec("DROP TRIGGER injected_failure");

  // The same call succeeds once the trigger is gone, so the failed attempt left nothing that
  // stands in its way.
  EXPECT_EQ(match_with_files(), json(nullptr));
  EXPECT_EQ(line_state(7), "matched|40");
  EXPECT_EQ(company.text("SELECT transaction_id || ':' || file_name FROM attachments"), "40:slip.pdf");
}

TEST_F(BankLineCommands, MatchingNeedsATransactionThenALine) {
  waiting_lines({7});
  // Both lists are empty here, which pins down the order of the two checks.
  EXPECT_EQ(match(json::array(), json::array()), json("Choose at least one transaction."));
  EXPECT_EQ(match(json::array(), {30}), json("Choose at least one bank line."));
  EXPECT_EQ(match({7}, json::array()), json("Choose at least one transaction."));
  // A transaction that isn't there is the database's refusal.
  EXPECT_EQ(match({7}, {999}), json("That names an account, contact or other record that doesn't exist."));
  EXPECT_EQ(line_state(7), "new|-");
}

TEST_F(BankLineCommands, MergingHandsTheHandledLinesPlaceToTheWaitingOne) {
  waiting_lines({1, 2, 3});
  ASSERT_EQ(match({2}, {30, 31}), json(nullptr));
  company.exec("INSERT INTO bank_line_matches (bank_line_id, transaction_id) VALUES (1, 31)");
  EXPECT_EQ(answer("merge_bank_line", {{"waitingId", 1}, {"handledId", 2}}), json(nullptr));
  EXPECT_EQ(line_state(1), "matched|30");
  EXPECT_EQ(line_state(2), "gone");
  EXPECT_EQ(matches(), "1:30 1:31");
  // The waiting line keeps its own identity and takes over only the status, the transaction and
  // the matches.
  EXPECT_EQ(company.text("SELECT external_id FROM bank_lines WHERE id = 1"), "csv:1");

  // An added line hands over its status too.
  company.exec("UPDATE bank_lines SET status = 'added', transaction_id = 40 WHERE id = 3");
  waiting_lines({4});
  EXPECT_EQ(answer("merge_bank_line", {{"waitingId", 4}, {"handledId", 3}}), json(nullptr));
  EXPECT_EQ(line_state(4), "added|40");
}

TEST_F(BankLineCommands, MergingRefusesWhenEitherLineMovedMeanwhile) {
  waiting_lines({1, 2, 3});
  EXPECT_EQ(answer("merge_bank_line", {{"waitingId", 1}, {"handledId", 2}}), json("That line is no longer in your books."));
  EXPECT_EQ(answer("merge_bank_line", {{"waitingId", 1}, {"handledId", 99}}), json("That line is no longer in your books."));
  ASSERT_EQ(match({2}, {30}), json(nullptr));
  ASSERT_EQ(match({3}, {31}), json(nullptr));
  // Here the handled line is fine and the waiting one is not, so the refusal comes from the second
  // guard.
  EXPECT_EQ(answer("merge_bank_line", {{"waitingId", 3}, {"handledId", 2}}), json("That line was already handled."));
  EXPECT_EQ(line_state(2), "matched|30");
  EXPECT_EQ(line_state(3), "matched|31");
}

TEST_F(BankLineCommands, ExcludingAndDeletingTouchOnlyWaitingLinesInChunks) {
  // 1,200 ids: three statements of 500, 500 and 200.
  json ids = json::array();
  std::string values;
  for (int id = 1; id <= 1200; ++id) {
    ids.push_back(id);
    values += (id > 1 ? "," : "") + std::string("(") + std::to_string(id) + ", 100, 'csv:" + std::to_string(id) +
              "', '2025-03-03', -1, 'x')";
  }
  company.exec("INSERT INTO bank_lines (id, account_id, external_id, date, amount, description) VALUES " + values);
  // One handled line falls into each of the three statements, so each has to pass one over: 1200 -
  // 3 = 1197.
  company.exec("UPDATE bank_lines SET status = 'added' WHERE id IN (1, 600, 1200)");
  EXPECT_EQ(answer("exclude_bank_lines", {{"ids", ids}}), json(1197));
  EXPECT_EQ(count("bank_lines WHERE status = 'excluded' AND handled_at IS NOT NULL"), 1197);

  // These 1,000 lines, 600 among them, are waiting again; they spread over the statements as 499,
  // 500 and 1, and the answer is their sum.
  company.exec("UPDATE bank_lines SET status = 'new' WHERE id BETWEEN 2 AND 1001");
  EXPECT_EQ(answer("delete_bank_lines", {{"ids", ids}}), json(1000));
  EXPECT_EQ(count("bank_lines"), 200);
  EXPECT_EQ(answer("delete_bank_lines", {{"ids", json::array()}}), json(0));
  EXPECT_EQ(answer("exclude_bank_lines", {{"ids", {600, 12345}}}), json(0));
}

}  // namespace
}  // namespace bank_lines
