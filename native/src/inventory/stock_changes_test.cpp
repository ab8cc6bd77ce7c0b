// Stock changes through their command: the checks in their order, each
// refusal leaving nothing behind, the moves and values of opening stock,
// adjustments and builds, and replacing a change.
#include "inventory/stock_changes.hpp"

#include <cmath>
#include <limits>

#include "testing/inventory_test_support.hpp"

namespace inventory {
namespace {

using namespace inventory_testing;
using ledger_testing::kChecking, ledger_testing::kSupplies, ledger_testing::line, ledger_testing::txn;

// A fixture name of its own over InventoryBooks, whose products, accounts and helper functions the
// tests below use.
class StockChanges : public InventoryBooks {};

// The refusal spells the closing date as month/day/year, although the tests close the books with
// "2025-01-31".
constexpr const char* kClosedText =
    "The books are closed through 01/31/2025. To change anything dated on or before then, move the closing date "
    "in Company settings first.";

// Runs a table of changes through the command and compares a snapshot of the books around each
// refusal, so a change refused halfway, after earlier lines had already made moves, must leave no
// trace. The closing date is tested last because it would refuse the table's earlier dates.
TEST_F(StockChanges, ChecksComeInOrderAndARefusalWritesNothing) {
  // Two existing transactions for the rows that pass an id: the build has a different transaction
  // kind from an adjustment, and the journal entry isn't a stock change at all. An adjustment may
  // replace neither.
  const auto build = saved_change(stock_change("build", "2025-02-01", {built(kKit, 1)}));
  const auto journal = saved(txn("journal", "2025-02-01", json::array({line(kChecking, 100), line(kSupplies, -100)})));
  // The helpers give complete lines, so a missing field is made by erasing it and a wrongly typed
  // one by overwriting it.
  json no_account = adjust(kBolt, 1);
  no_account.erase("accountId");
  json no_cost = opening(kBolt, 1, 0);
  no_cost.erase("unitCost");
  json text_quantity = adjust(kBolt, 1);
  text_quantity["quantity"] = "2";
  json no_product = adjust(kBolt, 1);
  no_product.erase("productId");
  // JSON text has no infinity or NaN, but a json value in memory can hold them. When such a row
  // fails, its dump shows null in their place.
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::string invalid = "invalid args `change` for command `save_stock_change`: ";
  const std::string not_made = " isn't made from anything yet: list its materials in Products & services first.";

  // A null id asks for a new change and a number replaces that transaction. The refusal is the
  // whole expected text, with "done" standing for a change that was accepted.
  struct Case {
    json change;
    json id;
    std::string refusal;
  };
  // Rows that break several rules at once pin the order of the checks: the first has an unknown
  // kind, an empty date and no lines, yet hears about its kind. Limits are tried from both sides:
  // 5e-10 counts as no quantity and 1e16 is above the largest one. In the Bolt row 1e12 and 1e7
  // each pass alone, but their product, 1e19 cents, doesn't. The "done" row moves the build to
  // 2025-01-31, which the closed-period check after the loop relies on.
  const Case cases[] = {
      {stock_change("Build", "", json::array()), nullptr, "Unknown kind of stock change 'Build'."},
      {stock_change("build", "", json::array()), nullptr, kEnterDateText},
      {stock_change("adjustment", " 2025-03-01", {adjust(kBolt, 1)}), nullptr, kEnterDateText},
      {stock_change("adjustment", "2025-02-30", {adjust(kBolt, 1)}), nullptr, kEnterDateText},
      {stock_change("adjustment", "2025-3-1", {adjust(kBolt, 1)}), nullptr, kEnterDateText},
      {stock_change("build", "2025-03-01", json::array()), nullptr, "Choose what was built."},
      {stock_change("opening", "2025-03-01", json::array()), nullptr, "Add at least one item."},
      {stock_change("adjustment", "2025-03-01", {adjust(kBolt, 5e-10)}), nullptr, "Every item needs a quantity."},
      {stock_change("adjustment", "2025-03-01", {adjust(kBolt, inf)}), nullptr, "Every item needs a quantity."},
      {stock_change("build", "2025-03-01", {built(kKit, -1)}), nullptr, "Enter how many were built."},
      {stock_change("adjustment", "2025-03-01", {no_account}), nullptr, "Choose an account for every item's reason."},
      {stock_change("opening", "2025-03-01", {opening(kBolt, -1, 5)}), nullptr,
       "A starting quantity can't be below zero."},
      {stock_change("opening", "2025-03-01", {{{"productId", kBolt}, {"quantity", 1}, {"unitCost", 5}}}), nullptr,
       "Starting quantities need an Opening Balance Equity account."},
      {stock_change("opening", "2025-03-01", {no_cost}), nullptr, "Enter a cost for every starting quantity."},
      {stock_change("opening", "2025-03-01", {opening(kBolt, 1, -0.01)}), nullptr,
       "Enter a cost for every starting quantity."},
      {stock_change("opening", "2025-03-01", {opening(kBolt, 1, nan)}), nullptr,
       "Enter a cost for every starting quantity."},
      // Beyond what the books keep: a quantity, a unit cost, and their product.
      {stock_change("adjustment", "2025-03-01", {adjust(kBolt, 1e16)}), nullptr,
       "That quantity is too large: the most is 9,007,199,254,740,991."},
      {stock_change("opening", "2025-03-01", {opening(kBolt, 1, 1e16)}), nullptr,
       "That amount is too large: the most is 90,071,992,547,409.91."},
      {stock_change("opening", "2025-03-01", {opening(kGlue, 1, 1), opening(kBolt, 1e12, 1e7)}), nullptr,
       "The starting quantity of Bolt times its cost is more than 90,071,992,547,409.91, the most an amount can be."},
      // Every line is checked before the number of lines of a build.
      {stock_change("build", "2025-03-01", {built(kKit, 1), built(kKit, 0)}), nullptr, "Every item needs a quantity."},
      {stock_change("build", "2025-03-01", {built(kKit, 1), built(kKit, 1)}), nullptr, "A build makes one product."},
      // In the books; the moves of earlier lines go with the refusal.
      {stock_change("adjustment", "2025-03-01", {adjust(kBolt, 1), adjust(4242, 1)}), nullptr,
       "One of the items no longer exists."},
      {stock_change("adjustment", "2025-03-01", {adjust(kBolt, 1), adjust(kInstall, 1)}), nullptr,
       "Install is a service, so it has no stock."},
      {stock_change("build", "2025-03-01", {built(kGlue, 1)}), nullptr, "Glue" + std::string(not_made)},
      {stock_change("build", "2025-03-01", {built(kLamp, 1)}), nullptr, "Lamp" + std::string(not_made)},
      {stock_change("adjustment", "2025-03-01", {adjust(kBolt, 1)}), 4242, "Transaction #4242 no longer exists."},
      {stock_change("adjustment", "2025-03-01", {adjust(kBolt, 1)}), build, "That transaction isn't one of these."},
      {stock_change("adjustment", "2025-03-01", {adjust(kBolt, 1)}), journal, "That transaction isn't one of these."},
      {stock_change("build", "2025-01-31", {built(kKit, 1)}), build, "done"},  // a control: the build moves
      // The argument reader.
      {stock_change("adjustment", "2025-03-01", {text_quantity}), nullptr,
       invalid + "invalid type: string \"2\", expected f64"},
      {stock_change("adjustment", "2025-03-01", {no_product}), nullptr, invalid + "missing field `productId`"},
      {{{"kind", "build"}, {"date", "2025-03-01"}}, nullptr, invalid + "missing field `lines`"},
  };
  // The snapshot is taken anew for each row because the accepted row changes the books, and the
  // rows after it must be compared with that new state.
  for (const auto& c : cases) {
    const auto before = books();
    EXPECT_EQ(change_refusal(c.change, c.id), c.refusal) << c.change.dump();
    if (c.refusal != "done") EXPECT_EQ(books(), before) << c.change.dump();
  }

  // The closing date is inclusive: a change dated on 2025-01-31 itself is refused. The build was
  // moved to that day by the table, so replacing it with a March date is refused for its old date,
  // though its new one is open.
  close_books_through("2025-01-31");
  // Taken after the closing, so the comparison covers just the two refusals that follow.
  const auto before = books();
  EXPECT_EQ(change_refusal(stock_change("adjustment", "2025-01-31", {adjust(kBolt, 1)})), kClosedText);
  // A change in the closed period can't leave it either.
  EXPECT_EQ(change_refusal(stock_change("build", "2025-03-01", {built(kKit, 1)}), build), kClosedText);
  EXPECT_EQ(books(), before);
}

// Each malformed change hears about its own fault while inventory is off, and only the last, which
// passes the checks of the input alone, reaches the setting. No transaction was saved beforehand,
// so the count must still be zero.
TEST_F(StockChanges, WithInventoryOffOnlyAWellFormedChangeHearsAboutIt) {
  company.exec("UPDATE settings SET value = '0' WHERE key = 'inventory'");
  EXPECT_EQ(change_refusal(stock_change("count", "2025-03-01", {adjust(kBolt, 1)})),
            "Unknown kind of stock change 'count'.");
  EXPECT_EQ(change_refusal(stock_change("adjustment", "2025-03-01", {adjust(kBolt, 0)})),
            "Every item needs a quantity.");
  EXPECT_EQ(change_refusal(stock_change("adjustment", "2025-03-01", {adjust(kBolt, 1)})),
            "Turn on Track inventory in Settings → Books first.");
  EXPECT_EQ(count("transactions"), 0);
}

TEST_F(StockChanges, OpeningStockCarriesItsCostAgainstOpeningEquity) {
  // Unit costs are in cents and may have a fraction, so 1234.5 is 12.345. The glue's cost is
  // negative zero, which compares equal to zero: it passes the check against negative costs and
  // must be valued at a plain 0.
  json change = stock_change("opening", "2025-01-01", {opening(kBolt, 3, 1234.5), opening(kGlue, 4, -0.0)});
  change["memo"] = "   ";
  const auto id = saved_change(change);
  // 3 × 12.345 = 37.035, rounded away from zero; free glue is worth nothing.
  EXPECT_EQ(moves_of(id), "2 opening 3.0 3704, 3 opening 4.0 0");
  // The glue's move is worth 0 and gets no line, so account 104 takes 3704 for the bolts and
  // account 201 takes the opposite amount.
  EXPECT_EQ(cost_lines_of(id), "104 3704 #2, 201 -3704");
  // Opening stock is stored under the adjustment's transaction kind, and a memo of nothing but
  // spaces is stored as null.
  EXPECT_EQ(company.text("SELECT kind || '|' || IFNULL(memo, 'none') FROM transactions WHERE id = " +
                         std::to_string(id)),
            "stock_adjustment|none");
  // Both moves keep their offset account, including the glue's, which produced no line.
  EXPECT_EQ(count("stock_moves WHERE offset_account_id = 201"), 2);
}

TEST_F(StockChanges, AnAdjustmentIsValuedAtAverageCostWithItsReason) {
  // Ten bolts at 1.50 set the average cost that both adjustment lines are valued at: two lost are
  // -300 and one found is 150.
  saved_change(stock_change("opening", "2025-01-01", {opening(kBolt, 10, 150)}));
  json change = stock_change("adjustment", "2025-02-01", {adjust(kBolt, -2, "  Damaged "), adjust(kBolt, 1, "  ")});
  change["memo"] = " Shelf fell ";
  const auto id = saved_change(change);
  EXPECT_EQ(moves_of(id), "2 adjust -2.0 -300, 2 adjust 1.0 150");
  // The reasons are ordered by position in the inner query, so the joined text follows the order
  // of the lines. The padded reason is trimmed and the blank one is stored as null.
  EXPECT_EQ(company.text("SELECT group_concat(IFNULL(reason, 'none'), ',') FROM (SELECT reason FROM stock_moves "
                         "WHERE transaction_id = " + std::to_string(id) + " ORDER BY position)"),
            "Damaged,none");
  // The two bolt moves share one line on account 104, -300 + 150 = -150, and the offset account
  // 200 takes 150.
  EXPECT_EQ(cost_lines_of(id), "104 -150 #2, 200 150");
  EXPECT_EQ(company.text("SELECT memo FROM transactions WHERE id = " + std::to_string(id)), "Shelf fell");
}

// One kit uses 2 bolts and half a tube of glue, so three kits take 6 bolts and 1.5 tubes. The kits
// get exactly what left the materials, 900 + 300 = 1200, or 4.00 each.
TEST_F(StockChanges, ABuildIsWorthWhatItsMaterialsCost) {
  saved_change(stock_change("opening", "2025-01-01", {opening(kBolt, 10, 150), opening(kGlue, 4, 200)}));
  const auto id = saved_change(stock_change("build", "2025-02-01", {built(kKit, 3)}));
  EXPECT_EQ(company.text("SELECT kind FROM transactions WHERE id = " + std::to_string(id)), "build");
  // 6 bolts at 1.50 and 1.5 tubes of glue at 2.00.
  EXPECT_EQ(moves_of(id), "1 build_in 3.0 1200, 2 build_out -6.0 -900, 3 build_out -1.5 -300");
  // Each material's move points to the row of the finished product's move. The inner query can
  // pick that row by kind alone because these books hold a single build.
  EXPECT_EQ(count("stock_moves WHERE kind = 'build_out' AND build_of = (SELECT id FROM stock_moves WHERE kind = "
                  "'build_in')"),
            2);
  EXPECT_EQ(company.text("SELECT group_concat(position, ',') FROM (SELECT position FROM stock_moves WHERE "
                         "transaction_id = " + std::to_string(id) + " ORDER BY position)"),
            "1,2,3");
  // Value only moves between products on account 104: 1200 - 900 - 300 is zero, so no offset
  // account is needed.
  EXPECT_EQ(cost_lines_of(id), "104 1200 #1, 104 -900 #2, 104 -300 #3");
}

// A replacement has to re-value the products of the old moves as well as those of the new ones,
// because a product dropped from the change no longer appears in its input.
TEST_F(StockChanges, ReplacingKeepsTheIdAndReValuesWhatTheOldMovesTouched) {
  // The two products start at different unit costs, 1.00 and 3.00, so the later use shows which of
  // them was re-valued.
  const auto start = saved_change(stock_change("opening", "2025-01-01", {opening(kBolt, 10, 100), opening(kGlue, 10, 300)}));
  const auto used = saved_change(stock_change("adjustment", "2025-02-01", {adjust(kBolt, -1), adjust(kGlue, -1)}));
  EXPECT_EQ(moves_of(used), "2 adjust -1.0 -100, 3 adjust -1.0 -300");

  // The glue dropped from the opening stock is re-valued too: nothing is left
  // to cost its use.
  EXPECT_EQ(saved_change(stock_change("opening", "2025-01-01", {opening(kBolt, 10, 200)}), start), start);
  EXPECT_EQ(moves_of(start), "2 opening 10.0 2000");
  EXPECT_EQ(moves_of(used), "2 adjust -1.0 -200, 3 adjust -1.0 0");
  // The glue's use is now worth 0 and its line is gone; only the bolt at its new cost of 2.00
  // remains, with the offset account reduced to match.
  EXPECT_EQ(cost_lines_of(used), "104 -200 #2, 200 200");

  // Opening stock and adjustments share a transaction kind, so one may
  // replace the other.
  EXPECT_EQ(saved_change(stock_change("adjustment", "2025-01-01", {adjust(kBolt, 4)}), start), start);
  // With the opening stock replaced, no earlier move gives bolts a cost, so the four found are
  // valued at 0.
  EXPECT_EQ(moves_of(start), "2 adjust 4.0 0");
  // Both replacements reused the first transaction, so there are still just the opening one and
  // the use.
  EXPECT_EQ(count("transactions"), 2);
}

// The later opening moves from before the use to after it. Re-valuing must begin at its old date,
// January 15: starting from the new date, March 1, would leave the February use at its old value.
TEST_F(StockChanges, MovingAChangeLaterReValuesFromWhereItWas) {
  saved_change(stock_change("opening", "2025-01-01", {opening(kBolt, 10, 100)}));
  const auto more = saved_change(stock_change("opening", "2025-01-15", {opening(kBolt, 10, 300)}));
  const auto used = saved_change(stock_change("adjustment", "2025-02-01", {adjust(kBolt, -5)}));
  EXPECT_EQ(moves_of(used), "2 adjust -5.0 -1000");  // 20 units worth 40.00

  saved_change(stock_change("opening", "2025-03-01", {opening(kBolt, 10, 300)}), more);
  // Only the first ten bolts at 1.00 now come before the use, so the average falls from 2.00 to
  // 1.00 and five bolts cost 500 instead of 1000.
  EXPECT_EQ(moves_of(used), "2 adjust -5.0 -500");
  EXPECT_EQ(cost_lines_of(used), "104 -500 #2, 200 500");
}

}  // namespace
}  // namespace inventory
