// Inventory counts through their commands: what the books expected on the
// count date, the differences posted as one adjustment at average cost, the
// refusals that leave nothing behind, and deleting a count with its
// adjustment.
#include "inventory/counts.hpp"

#include <limits>

#include "inventory/stock_changes.hpp"
#include "testing/inventory_test_support.hpp"

namespace inventory {
namespace {

using namespace inventory_testing;

// The quantity is JSON rather than a double so that a test can also send a value of the wrong
// type, such as the string "3".
json counted(std::int64_t product, json quantity) { return {{"productId", product}, {"counted", std::move(quantity)}}; }

// The default memo is a JSON null, which the reader takes as no memo.
json stock_count(const std::string& date, json lines, json memo = nullptr) {
  return {{"date", date}, {"memo", std::move(memo)}, {"accountId", kShrinkage}, {"lines", line_list(std::move(lines))}};
}

// Each test starts with ten bolts put on hand on 2025-01-01 at 150 cents each, a stock value of
// 1500 cents. The expected quantities and costs below follow from that opening.
class Counts : public InventoryBooks {
 protected:
  void SetUp() override {
    InventoryBooks::SetUp();
    saved_change(stock_change("opening", "2025-01-01", {opening(kBolt, 10, 150)}));
  }

  std::int64_t saved_count(const json& count) { return id_from("save_inventory_count", {{"count", count}}); }
  // These two give the refusal's text, or "done" when the command succeeds, so a delete that
  // should work is tested through delete_refusal as well.
  std::string count_refusal(const json& count) { return failure_of("save_inventory_count", {{"count", count}}); }
  std::string delete_refusal(std::int64_t id) { return failure_of("delete_inventory_count", {{"id", id}}); }

  // "product expected counted" of each line of the count.
  std::string lines_of(std::int64_t count_id) {
    // Ordering by id gives the order in which the lines were stored, which is the order of the
    // count.
    return company.text(
        "SELECT group_concat(line, ', ') FROM (SELECT product_id || ' ' || expected || ' ' || counted AS line "
        "FROM inventory_count_lines WHERE count_id = " + std::to_string(count_id) + " ORDER BY id)");
  }
  // IFNULL makes a missing adjustment readable as "none" instead of a null.
  std::string adjustment_of(std::int64_t count_id) {
    return company.text("SELECT IFNULL(transaction_id, 'none') FROM inventory_counts WHERE id = " +
                        std::to_string(count_id));
  }
};

// Several cases carry more than one fault on purpose: the expected text then pins the order of the
// checks as well as the checks. A count with both a negative line and a repeated item, for
// example, must be refused for the negative line.
TEST_F(Counts, ARefusedCountWritesNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  json no_account = stock_count("2025-02-01", {counted(kBolt, 1)});
  // The account is the count's only required key left out here, so the message has to name it.
  no_account.erase("accountId");
  const std::string invalid = "invalid args `count` for command `save_inventory_count`: ";
  struct Case {
    json count;
    std::string refusal;
  };
  const Case cases[] = {
      {stock_count("2025-02-30", json::array()), "Count at least one item."},
      {stock_count("2025-02-01", {counted(kBolt, 1), counted(kGlue, -1)}), "A count can't be below zero."},
      {stock_count("2025-02-01", {counted(kBolt, nan)}), "A count can't be below zero."},
      {stock_count("2025-02-01", {counted(kBolt, -1), counted(kBolt, 2)}), "A count can't be below zero."},
      {stock_count("2025-02-30", {counted(kBolt, 1), counted(kGlue, 1), counted(kBolt, 2)}), "Count each item once."},
      {stock_count("2025-02-30", {counted(kBolt, 1)}), kEnterDateText},
      {stock_count("2025-02-01 ", {counted(kBolt, 1)}), kEnterDateText},
      {stock_count("", {counted(kBolt, 1)}), kEnterDateText},
      // Posting the differences refuses what a stock change refuses.
      {stock_count("2025-02-01", {counted(kBolt, 9), counted(4242, 1)}), "One of the items no longer exists."},
      {stock_count("2025-02-01", {counted(kInstall, 1)}), "Install is a service, so it has no stock."},
      // The argument reader.
      {stock_count("2025-02-01", {counted(kBolt, "3")}), invalid + "invalid type: string \"3\", expected f64"},
      {no_account, invalid + "missing field `accountId`"},
  };
  // The state of the books before any refusal; each case is compared with it, including those that
  // fail inside the write after the adjustment's transaction was inserted.
  const auto before = books();
  for (const auto& c : cases) {
    EXPECT_EQ(count_refusal(c.count), c.refusal) << c.count.dump();
    EXPECT_EQ(books(), before) << c.count.dump();
  }

  // Nine counted against ten leaves a difference of -1, which is needed here: the tracking setting
  // is tested while the adjustment is posted, and a matching count posts none.
  company.exec("UPDATE settings SET value = '0' WHERE key = 'inventory'");
  EXPECT_EQ(count_refusal(stock_count("2025-02-01", {counted(kBolt, 9)})),
            "Turn on Track inventory in Settings → Books first.");
  // Ten counted matches the books, so this refusal can come only from the closing date test in
  // store_count and not from the one made for an adjustment.
  close_books_through("2025-02-01");
  EXPECT_EQ(count_refusal(stock_count("2025-02-01", {counted(kBolt, 10)})),
            "The books are closed through 02/01/2025. To change anything dated on or before then, move the closing "
            "date in Company settings first.");
  EXPECT_EQ(books(), before);
}

// Ten bolts less seven counted gives -3, and no glue against two counted gives +2. The kit is
// expected and counted at zero, so it gets a count line but no move.
TEST_F(Counts, DifferencesPostAtAverageCostAgainstTheCountsAccount) {
  const auto id = saved_count(stock_count("2025-02-01", {counted(kBolt, 7), counted(kGlue, 2), counted(kKit, 0)},
                                          "  spring  "));
  EXPECT_EQ(lines_of(id), "2 10.0 7.0, 3 0.0 2.0, 1 0.0 0.0");
  const auto adjustment = company.number("SELECT transaction_id FROM inventory_counts WHERE id = " + std::to_string(id));
  // Three bolts short at 1.50; the glue found has no cost yet.
  EXPECT_EQ(moves_of(adjustment), "2 adjust -3.0 -450, 3 adjust 2.0 0");
  // The 450 cents leave account 104 and arrive in account 200, the count's account. The glue's
  // move is worth zero and adds no cost line.
  EXPECT_EQ(cost_lines_of(adjustment), "104 -450 #2, 200 450");
  EXPECT_EQ(count("stock_moves WHERE transaction_id = " + std::to_string(adjustment) + " AND reason = 'Count'"), 2);
  // The blanks around "spring" are trimmed both in the count's memo and in the transaction's,
  // where the prefix is added.
  EXPECT_EQ(company.text("SELECT kind || '|' || date || '|' || memo FROM transactions WHERE id = " +
                         std::to_string(adjustment)),
            "stock_adjustment|2025-02-01|Inventory count: spring");
  EXPECT_EQ(company.text("SELECT date || '|' || memo FROM inventory_counts WHERE id = " + std::to_string(id)),
            "2025-02-01|spring");

  // The first count left seven bolts, so six on the next day still differs by one and posts a
  // transaction to join to. A memo of blanks is stored as null and adds nothing to the prefix.
  const auto plain = saved_count(stock_count("2025-02-02", {counted(kBolt, 6)}, "   "));
  EXPECT_EQ(company.text("SELECT t.memo || '|' || IFNULL(c.memo, 'none') FROM inventory_counts c JOIN transactions t "
                         "ON t.id = c.transaction_id WHERE c.id = " + std::to_string(plain)),
            "Inventory count|none");
}

// The bolts are expected at 10 + 5 = 15: the adjustment dated on the count's own day is included,
// the one from March is not.
TEST_F(Counts, TheBooksExpectWhatTheyHeldAtTheEndOfTheDayToFourPlaces) {
  saved_change(stock_change("adjustment", "2025-02-01", {adjust(kBolt, 5)}));
  saved_change(stock_change("adjustment", "2025-03-01", {adjust(kBolt, 100)}));
  // These two straddle the rounding at four places: 10.00004 becomes 10.0 and matches a count of
  // 10, while 10.00006 becomes 10.0001 and does not.
  saved_change(stock_change("opening", "2025-01-01", {opening(kGlue, 10.00004, 100), opening(kLamp, 10.00006, 100)}));

  // All matched: a count with its lines and no adjustment.
  const auto id = saved_count(stock_count("2025-02-01", {counted(kBolt, 15), counted(kGlue, 10)}));
  EXPECT_EQ(lines_of(id), "2 15.0 15.0, 3 10.0 10.0");
  EXPECT_EQ(adjustment_of(id), "none");

  const auto lamp = saved_count(stock_count("2025-02-01", {counted(kLamp, 10)}));
  EXPECT_EQ(lines_of(lamp), "5 10.0001 10.0");
  // A shortfall of 0.0001 at 100 cents is a hundredth of a cent, so the move is posted with a
  // value of zero.
  EXPECT_EQ(moves_of(company.number("SELECT transaction_id FROM inventory_counts WHERE id = " + std::to_string(lamp))),
            "5 adjust -0.0001 0");
}

// Four counted against ten posts -6. Deleting the count has to bring back both the quantity, 10,
// and the value, 1500 cents, because the stock is valued again without that move.
TEST_F(Counts, DeletingACountTakesItsAdjustmentAndRestoresTheStock) {
  const auto id = saved_count(stock_count("2025-02-01", {counted(kBolt, 4)}));
  const auto adjustment = company.number("SELECT transaction_id FROM inventory_counts WHERE id = " + std::to_string(id));
  EXPECT_EQ(on_hand(kBolt), 4);

  // Refused while its adjustment is reconciled, or once its date is closed.
  company.exec("INSERT INTO reconciliations (id, account_id, statement_date, statement_balance) VALUES "
               "(1, 200, '2025-02-28', 0); UPDATE splits SET reconciliation_id = 1 WHERE account_id = 200");
  // Taken with the count and its adjustment in place, so an equal result later shows that the
  // refused deletes removed neither.
  const auto before = books();
  EXPECT_EQ(delete_refusal(id), "This transaction was reconciled in Inventory Shrinkage on the 2025-02-28 statement. "
                                "Undo that reconciliation before deleting it.");
  // The reconciliation is lifted first so that the next refusal comes from the closing date alone.
  company.exec("UPDATE splits SET reconciliation_id = NULL; DELETE FROM reconciliations");
  close_books_through("2025-02-01");
  EXPECT_EQ(delete_refusal(id), "The books are closed through 02/01/2025. To change anything dated on or before then, "
                                "move the closing date in Company settings first.");
  EXPECT_EQ(books(), before);

  company.exec("DELETE FROM settings WHERE key = 'closing_date'");
  EXPECT_EQ(delete_refusal(id), "done");
  EXPECT_EQ(on_hand(kBolt), 10);
  EXPECT_EQ(stock_value(kBolt), 1500);
  EXPECT_EQ(count("transactions WHERE id = " + std::to_string(adjustment)), 0);
  EXPECT_EQ(count("inventory_count_lines"), 0);
  // A second delete finds no row and is refused rather than passing as done.
  EXPECT_EQ(delete_refusal(id), "That count no longer exists.");

  // A count with no adjustment goes on its own.
  const auto matched = saved_count(stock_count("2025-02-01", {counted(kBolt, 10)}));
  EXPECT_EQ(delete_refusal(matched), "done");
  EXPECT_EQ(count("inventory_counts"), 0);
}

}  // namespace
}  // namespace inventory
