/*
 * Saves, re-dates and removes stock transactions in a test company, then checks the moves, sale
 * values and stock-cost lines left behind. Control runs from `saved` to `save`, which sets up the
 * transaction row and calls store_stock_moves through `in_write`. The derived fixtures add
 * starting stock on top: a kit with its materials, and two purchases at different prices followed
 * by a sale. Results are read back from the tables as short strings, so one comparison covers the
 * count, order, quantity and value of a transaction's moves.
 */
#include "stock/saved_moves.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stock/cost_splits.hpp"
#include "testing/stock_test_books.hpp"

namespace stock {
namespace {

using stock_testing::kCogs;
using stock_testing::kInventory;
using stock_testing::kSupplies;
using stock_testing::StockBooks;
using Lines = std::vector<std::string>;

// The amount goes in with the sign given, so a vendor credit passes it negative. The account
// defaults to inventory; another account makes the line one that brings in no stock.
ItemLine bought(std::int64_t product_id, std::optional<double> quantity, std::int64_t amount,
                std::int64_t account_id = kInventory) {
  return {account_id, amount, product_id, quantity, std::nullopt, std::nullopt};
}

// Income is a credit, so the positive price given is negated: sold(1, 4, 900) makes a line of -900
// on account 4000.
ItemLine sold(std::int64_t product_id, double quantity, std::int64_t amount) {
  return {4000, -amount, product_id, quantity, std::nullopt, std::nullopt};
}

class StockSavedMoves : public StockBooks {
 protected:
  void SetUp() override {
    StockBooks::SetUp();
    product(1);
    product(2);
  }

  // Saves the transaction's stock as the ledger's store does: the row is
  // written (or re-dated) first, then the stock stage runs in the same write.
  lib::Status save(std::int64_t id, const std::string& kind, const std::string& date,
                   std::vector<ItemLine> lines) {
    // Stays empty for a new transaction, which is how store_stock_moves tells a first save from a
    // re-save.
    std::optional<std::string> stored;
    // Read before the UPDATE below; afterwards the old date would be lost and re-valuation could
    // not start from it.
    const std::string existing =
        books.text("SELECT date FROM transactions WHERE id = " + std::to_string(id));
    if (existing.empty())
      transaction(id, date, kind);
    else
      stored = existing;
    books.exec("UPDATE transactions SET date = '" + date + "' WHERE id = " + std::to_string(id));
    return in_write([&](writes::Write& write) {
      return store_stock_moves(write, {id, kind, date, stored, std::move(lines)});
    });
  }

  void saved(std::int64_t id, const std::string& kind, const std::string& date,
             std::vector<ItemLine> lines) {
    // ASSERT_TRUE needs a void function and returns only from this helper, so a test that calls it
    // carries on after a failed save.
    auto status = save(id, kind, date, std::move(lines));
    ASSERT_TRUE(status) << status.error();
  }

  // "position:product:kind:quantity:value" per move, with ":of" for a build_out.
  Lines moves_of(std::int64_t transaction_id) {
    // The rows are ordered in the inner SELECT because group_concat joins them as they arrive. %g
    // prints a whole quantity without decimals, so 3.0 reads "3".
    const std::string rows = books.text(
        "SELECT group_concat(m, ' ') FROM (SELECT position || ':' || product_id || ':' || kind || "
        "':' || printf('%g', quantity) || ':' || value || CASE WHEN build_of IS NULL THEN '' "
        "ELSE ':of' END AS m FROM stock_moves WHERE transaction_id = " +
        std::to_string(transaction_id) + " ORDER BY position)");
    Lines lines;
    std::string::size_type start = 0;
    while (start < rows.size()) {
      auto end = rows.find(' ', start);
      // The last move has no space after it; ending at the text's size puts `start` past it and
      // stops the loop.
      if (end == std::string::npos) end = rows.size();
      lines.push_back(rows.substr(start, end - start));
      start = end + 1;
    }
    return lines;
  }

  // Meant for a transaction with a single sale move. The value is negative, since it is the cost
  // leaving stock.
  std::int64_t sale_value(std::int64_t transaction_id) {
    return books.number("SELECT value FROM stock_moves WHERE kind = 'sale' AND transaction_id = " +
                        std::to_string(transaction_id));
  }
};

TEST_F(StockSavedMoves, BoughtLinesOnInventoryAccountsBringStockIn) {
  // A missing, zero or negative quantity counts as 1, as the second to fourth moves show. The last
  // three lines make no move: one is on a supplies account, one has a zero amount and one names no
  // product.
  saved(1, "bill", "2025-01-10",
        {bought(1, 3, 1500), bought(1, std::nullopt, 200), bought(2, 0, 300), bought(2, -2, 400),
         bought(1, 5, 900, kSupplies), bought(1, 4, 0),
         ItemLine{kInventory, 700, std::nullopt, 2, std::nullopt, std::nullopt}});
  EXPECT_EQ(moves_of(1), (Lines{"1:1:purchase:3:1500", "2:1:purchase:1:200",
                                "3:2:purchase:1:300", "4:2:purchase:1:400"}));
  EXPECT_EQ(cost_lines(1), Lines{});

  // The quantity takes the sign of the amount: 3 units at -1500 leave stock as -3.
  saved(2, "vendor_credit", "2025-01-11", {bought(1, 3, -1500)});
  EXPECT_EQ(moves_of(2), (Lines{"1:1:purchase:-3:-1500"}));
}

TEST_F(StockSavedMoves, APurchaseOrderLineNamesTheProductAndItsQuantity) {
  books.exec(
      "INSERT INTO payees (id, name) VALUES (500, 'Supplier');"
      "INSERT INTO purchase_orders (id, number, vendor_id, date) VALUES (1, 'PO-1', 500, "
      "'2025-01-01');"
      "INSERT INTO purchase_order_lines (id, po_id, position, product_id, account_id, quantity, "
      "unit_cost) VALUES (11, 1, 1, 2, 9001, 6, 100)");
  ItemLine from_order{kInventory, 600, std::nullopt, std::nullopt, 11, 6};
  ItemLine gone_order{kInventory, 100, std::nullopt, std::nullopt, 99, 1};
  saved(1, "bill", "2025-01-10", {from_order, gone_order});
  EXPECT_EQ(moves_of(1), (Lines{"1:2:purchase:6:600"}));
  // A vendor credit does not bill purchase orders.
  saved(2, "vendor_credit", "2025-01-10", {ItemLine{kInventory, -600, std::nullopt, std::nullopt, 11, 6}});
  EXPECT_EQ(moves_of(2), Lines{});
}

TEST_F(StockSavedMoves, OnlyProductsSoldOnAnInvoiceLeaveStock) {
  product(3, "material");
  product(4, "service");
  saved(1, "bill", "2025-01-01", {bought(1, 10, 1000)});
  // The material, the service, the unknown product 77 and the debit line are passed over.
  // Positions count the moves written, not the input lines, so the fifth line becomes position 1.
  // At 1000 / 10 = 100 a unit, 4 sold cost 400, and the line priced at zero still costs 100.
  saved(2, "invoice", "2025-01-10",
        {sold(3, 1, 50), sold(4, 1, 50), sold(77, 1, 50), ItemLine{4000, 10, 1, 1, {}, {}},
         sold(1, 4, 900), sold(1, 1, 0)});
  EXPECT_EQ(moves_of(2), (Lines{"1:1:sale:-4:-400", "2:1:sale:-1:-100"}));
  EXPECT_EQ(cost_lines(2), (Lines{"13:500", "9001:-500:1"}));
}

TEST_F(StockSavedMoves, AnInvoiceNeedsACostOfGoodsSoldAccountWhileTracking) {
  books.exec("UPDATE accounts SET cost_of_sales = 0 WHERE id = 13");
  // Refused even with no lines: the account is needed by the invoice itself, not by a particular
  // sale on it.
  auto refused = save(1, "invoice", "2025-01-10", {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), kNoCogsAccountText);
  // A journal passes without the account, and so does the invoice below once tracking is off.
  saved(2, "journal", "2025-01-10", {sold(1, 1, 100)});
  setting("inventory", "0");
  saved(3, "invoice", "2025-01-10", {sold(1, 1, 100)});
  EXPECT_EQ(moves_of(3), Lines{});
}

class StockSavedKits : public StockSavedMoves {
 protected:
  void SetUp() override {
    StockSavedMoves::SetUp();
    product(5);  // a kit of 2 × material 6 and 1 × material 7
    product(6, "material");
    product(7, "material");
    component(5, 6, 2);
    component(5, 7, 1);
    // Material 6 costs 100 a unit and material 7 costs 300, so one kit costs 2 × 100 + 300 = 500.
    saved(1, "bill", "2025-01-01", {bought(6, 20, 2000), bought(7, 10, 3000)});
  }
};

TEST_F(StockSavedKits, SellingMoreThanIsOnHandBuildsTheShortfall) {
  transaction(2, "2025-01-02", "stock_adjustment");
  // Two kits are on hand for 1000 and five are sold, so three are built at 500 each. The sale then
  // takes (1000 + 1500) / 5 × 5 = 2500.
  move(900, 2, 1, 5, "opening", 2, 1000);
  saved(3, "invoice", "2025-01-10", {sold(5, 5, 5000)});
  EXPECT_EQ(moves_of(3), (Lines{"1:5:build_in:3:1500", "2:6:build_out:-6:-600:of",
                                "3:7:build_out:-3:-900:of", "4:5:sale:-5:-2500"}));
  // Inventory gets one line per product with its net change: the kit has +1500 built and -2500
  // sold, giving -1000. Together with the 2500 debit the lines add up to zero.
  EXPECT_EQ(cost_lines(3), (Lines{"13:2500", "9001:-1000:5", "9001:-600:6", "9001:-900:7"}));
}

TEST_F(StockSavedKits, StockBelowZeroCountsAsNoneOnHand) {
  transaction(2, "2025-01-02");
  // With -1 on hand the first line still builds 5, not 6.
  move(900, 2, 1, 5, "adjust", -1, 0);
  saved(3, "invoice", "2025-01-10", {sold(5, 5, 5000), sold(5, 1, 900)});
  // Both lines see the same stock before the invoice.
  EXPECT_EQ(moves_of(3)[0], "1:5:build_in:5:2500");
  // The first line fills positions 1 to 4 with its build, two materials and sale, so index 4 is
  // the second line's build.
  EXPECT_EQ(moves_of(3)[4], "5:5:build_in:1:500");
}

TEST_F(StockSavedMoves, AProductWithoutComponentsIsSoldIntoNegativeStock) {
  // Nothing was ever bought, so the sale is valued at the product's own cost: 2 × 120 = 240.
  product(3, "product", "120");
  saved(1, "invoice", "2025-01-10", {sold(3, 2, 500)});
  EXPECT_EQ(moves_of(1), (Lines{"1:3:sale:-2:-240"}));
}

// The worked case of the books: 10 at 5.00 and 10 at 7.00, then 15 sold.
class StockSavedAverage : public StockSavedMoves {
 protected:
  void SetUp() override {
    StockSavedMoves::SetUp();
    saved(1, "bill", "2025-01-05", {bought(1, 10, 5000)});
    saved(2, "bill", "2025-01-10", {bought(1, 10, 7000)});
    // The average is (5000 + 7000) / 20 = 600, so 15 units cost 9000. The tests below start from
    // this value.
    saved(3, "invoice", "2025-02-01", {sold(1, 15, 20000)});
  }
};

TEST_F(StockSavedAverage, TheSaleCostsTheAverageAndABackDatedPurchaseRevaluesIt) {
  EXPECT_EQ(sale_value(3), -9000);
  EXPECT_EQ(cost_lines(3), (Lines{"13:9000", "9001:-9000:1"}));

  // Entered after the sale but dated before it, so the sale has to be costed again at an average
  // of 700.
  saved(4, "expense", "2025-01-20", {bought(1, 10, 9000)});
  EXPECT_EQ(sale_value(3), -10500);  // 15 of 30 units worth 21000
  EXPECT_EQ(cost_lines(3), (Lines{"13:10500", "9001:-10500:1"}));
}

TEST_F(StockSavedAverage, ASaleBeforeTheFromDateKeepsItsValue) {
  // The split ids are kept too: equal amounts alone would not show that the cost lines were left
  // unwritten.
  const std::string before = books.text("SELECT group_concat(id) FROM splits WHERE transaction_id = 3");
  saved(4, "bill", "2025-03-01", {bought(1, 10, 9000)});
  EXPECT_EQ(sale_value(3), -9000);
  EXPECT_EQ(books.text("SELECT group_concat(id) FROM splits WHERE transaction_id = 3"), before);
}

TEST_F(StockSavedAverage, ReSavingRevaluesTheOldAndTheNewProducts) {
  // The new input no longer mentions product 1. Its sale changes only because the products of the
  // deleted moves are re-valued along with the new ones.
  saved(2, "bill", "2025-01-10", {bought(2, 10, 7000)});
  EXPECT_EQ(sale_value(3), -7500);  // 10 at 5.00, then 5 more at the last average
  EXPECT_EQ(moves_of(2), (Lines{"1:2:purchase:10:7000"}));
}

TEST_F(StockSavedAverage, MovingAPurchaseLaterRevaluesFromItsOldDate) {
  // Starting from the new date in March would skip the February sale and leave it at 9000. From
  // the stored date it becomes 5000 + 5 × 700 = 8500.
  saved(2, "bill", "2025-03-10", {bought(1, 10, 7000)});
  // Only 10 left before the sale: 5 more come from the later purchase at 7.00.
  EXPECT_EQ(sale_value(3), -8500);
}

TEST_F(StockSavedAverage, StockKeepsMovingAfterTrackingIsSwitchedOff) {
  setting("inventory", "0");
  // This bill already had moves, so it keeps writing them with tracking off: (5000 + 9000) / 20 ×
  // 15 = 10500. Bill 4 never had any and gets none.
  saved(2, "bill", "2025-01-10", {bought(1, 10, 9000)});
  EXPECT_EQ(moves_of(2), (Lines{"1:1:purchase:10:9000"}));
  EXPECT_EQ(sale_value(3), -10500);
  saved(4, "bill", "2025-01-11", {bought(1, 10, 9000)});
  EXPECT_EQ(moves_of(4), Lines{});
}

TEST_F(StockSavedAverage, RemovingTheLastStockedLineClearsTheCostLines) {
  // The new line names no product, so the old sale move goes with nothing to replace it, and its
  // cost lines must go too.
  saved(3, "invoice", "2025-02-01", {ItemLine{4000, -100, std::nullopt, {}, {}, {}}});
  EXPECT_EQ(moves_of(3), Lines{});
  EXPECT_EQ(cost_lines(3), Lines{});
}

TEST_F(StockSavedAverage, RemovingAPurchasesMovesRevaluesTheLaterSale) {
  auto status = in_write([](writes::Write& write) {
    return remove_stock_moves(write, 2, "2025-01-10");
  });
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(moves_of(2), Lines{});
  EXPECT_EQ(sale_value(3), -7500);  // 10 at 5.00, 5 more at the last average
  EXPECT_EQ(cost_lines(3), (Lines{"13:7500", "9001:-7500:1"}));

  // A transaction without moves is a success, not a failure, so callers need no check beforehand.
  auto nothing = in_write([](writes::Write& write) {
    return remove_stock_moves(write, 999, "2025-01-01");
  });
  EXPECT_TRUE(nothing) << nothing.error();
}

TEST_F(StockSavedAverage, ReDatingRevaluesFromTheEarlierDate) {
  auto redate = [&](const std::string& from, const std::string& to) {
    // The row gets its new date before the call, as revalue_after_redate runs after the change.
    books.exec("UPDATE transactions SET date = '" + to + "' WHERE id = 3");
    auto status = in_write([&](writes::Write& write) {
      return revalue_after_redate(write, 3, from, to);
    });
    ASSERT_TRUE(status) << status.error();
  };
  redate("2025-02-01", "2025-01-07");  // before the second purchase
  EXPECT_EQ(sale_value(3), -8500);     // 10 at 5.00, then 5 from the next purchase at 7.00
  EXPECT_EQ(cost_lines(3), (Lines{"13:8500", "9001:-8500:1"}));
  // Going back, the earlier date is the old one, so the two calls cover both orders of the
  // arguments.
  redate("2025-01-07", "2025-02-01");
  EXPECT_EQ(sale_value(3), -9000);
}

TEST_F(StockSavedAverage, ARefusedSaveLeavesTheOldMovesAndValues) {
  // Without its detail, account 9001 no longer counts as the inventory account, and the save is
  // refused.
  books.exec("UPDATE accounts SET detail = NULL WHERE id = 9001");
  auto refused = save(3, "invoice", "2025-02-01", {sold(1, 5, 20000)});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), kNoInventoryAccountText);
  // Still 15 units, not the 5 of the refused input: the old moves survive because the write was
  // dropped whole.
  EXPECT_EQ(moves_of(3), (Lines{"1:1:sale:-15:-9000"}));
  EXPECT_EQ(cost_lines(3), (Lines{"13:9000", "9001:-9000:1"}));
}

}  // namespace
}  // namespace stock
