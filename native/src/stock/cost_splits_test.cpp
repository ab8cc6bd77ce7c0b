/*
 * Checks which cost lines a transaction's stock moves produce and how the cost of goods sold
 * account is chosen. The tests put moves into a test database, run the code inside in_write and
 * compare the lines as text: account:amount, followed by :product when the line has one. In these
 * books 9001 is the inventory account and 13 the expense account marked cost of sales, so the two
 * recur in the expected lines. Cases that need other accounts change the tables with SQL first.
 */
#include "stock/cost_splits.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/stock_test_books.hpp"

namespace stock {
namespace {

using stock_testing::StockBooks;
using Lines = std::vector<std::string>;

class StockCostSplits : public StockBooks {
 protected:
  void SetUp() override {
    // Has to run first, since the products and the transaction go into the books it prepares.
    StockBooks::SetUp();
    product(1);
    product(2);
    transaction(1, "2025-01-10", "invoice");
  }

  // Hands back the status unchecked, for tests that expect a refusal; written adds the check.
  lib::Status write_lines(std::int64_t transaction_id = 1) {
    return in_write([&](writes::Write& write) {
      return write_stock_cost_splits(write, transaction_id);
    });
  }

  Lines written(std::int64_t transaction_id = 1) {
    auto status = write_lines(transaction_id);
    // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value.
    EXPECT_TRUE(status) << status.error();
    return cost_lines(transaction_id);
  }

  lib::Result<std::int64_t> cogs() {
    // The callback answers just a status, so the account gets out through this captured variable.
    std::int64_t account = 0;
    auto status = in_write([&](writes::Write& write) -> lib::Status {
      auto found = cogs_account(write);
      if (!found) return found.failure();
      account = *found;
      return {};
    });
    if (!status) return status.failure();
    return account;
  }
};

TEST_F(StockCostSplits, ASaleMovesItsCostFromInventoryToCostOfGoodsSold) {
  // The product's cost account is not an inventory account, so the first
  // inventory account takes the line.
  books.exec("UPDATE products SET cost_account_id = 9003 WHERE id = 1");
  // The value -400 takes 400 out of inventory, and the offset line gets the opposite, 400.
  move(1, 1, 1, 1, "sale", -4, -400);
  EXPECT_EQ(written(), (Lines{"13:400", "9001:-400:1"}));
}

TEST_F(StockCostSplits, SalesOfOneProductAddUpAndEachProductHasItsOwnLine) {
  move(1, 1, 1, 1, "sale", -4, -400);
  move(2, 1, 2, 2, "sale", -1, -100);
  move(3, 1, 3, 1, "sale", -2, -250);
  // Product 1 loses 400 + 250 = 650 and product 2 loses 100; account 13 takes the 750 in one line.
  EXPECT_EQ(written(), (Lines{"13:750", "9001:-650:1", "9001:-100:2"}));
}

TEST_F(StockCostSplits, AdjustmentsOpeningStockAndBuildsFindTheirOffsets) {
  transaction(2, "2025-01-10", "stock_adjustment");
  move(20, 2, 1, 1, "adjust", 3, 360, "NULL", "9004");
  // The move names 9004 as its offset, so account 13 gets no line.
  EXPECT_EQ(written(2), (Lines{"9001:360:1", "9004:-360"}));

  // Opening stock without an offset account falls back to cost of goods sold.
  transaction(3, "2025-01-10", "stock_adjustment");
  move(30, 3, 1, 1, "opening", 2, 500);
  EXPECT_EQ(written(3), (Lines{"13:-500", "9001:500:1"}));

  // A build only moves value between inventory lines.
  transaction(4, "2025-01-10", "build");
  move(40, 4, 1, 1, "build_in", 1, 300);
  move(41, 4, 2, 2, "build_out", -3, -300, "40");
  // Both lines are on 9001 and are kept apart by product; 300 and -300 balance without an offset.
  EXPECT_EQ(written(4), (Lines{"9001:300:1", "9001:-300:2"}));
}

TEST_F(StockCostSplits, NothingIsWrittenForPurchasesOrForValuesThatCancel) {
  move(1, 1, 1, 1, "purchase", 3, 1500);
  move(2, 1, 2, 2, "sale", -1, 0);
  move(3, 1, 3, 1, "adjust", 1, 200, "NULL", "9004");
  move(4, 1, 4, 1, "adjust", -1, -200, "NULL", "9004");
  // The purchase is dropped for its kind and the sale for its value of 0. The adjustments are
  // read, but come to 200 - 200 = 0 on both 9001 and 9004, so neither line is inserted.
  EXPECT_EQ(written(), Lines{});
}

TEST_F(StockCostSplits, WritingAgainReplacesTheOldLines) {
  move(1, 1, 1, 1, "sale", -4, -400);
  EXPECT_EQ(written(), (Lines{"13:400", "9001:-400:1"}));
  books.exec("UPDATE stock_moves SET value = -300 WHERE id = 1");
  EXPECT_EQ(written(), (Lines{"13:300", "9001:-300:1"}));
  books.exec("UPDATE stock_moves SET kind = 'purchase', quantity = 4, value = 400 WHERE id = 1");
  // As a purchase the move has no cost lines, so this run just deletes the earlier ones.
  EXPECT_EQ(written(), Lines{});
}

TEST_F(StockCostSplits, TheProductsOwnInventoryAccountComesFirst) {
  books.exec(
      "INSERT INTO accounts (id, name, type, detail) VALUES (9500, 'Components stock', 'asset', 'inventory');"
      "UPDATE products SET cost_account_id = 9500 WHERE id = 2");
  move(1, 1, 1, 1, "sale", -1, -100);
  move(2, 1, 2, 2, "sale", -1, -70);
  // Inventory is split by account, 100 from 9001 and 70 from 9500, while 13 takes 100 + 70 = 170.
  EXPECT_EQ(written(), (Lines{"13:170", "9001:-100:1", "9500:-70:2"}));
}

TEST_F(StockCostSplits, OnlyInactiveInventoryAccountsLeaveTheLowestId) {
  books.exec(
      "INSERT INTO accounts (id, name, type, detail, is_active) VALUES (9100, 'Old stock', "
      "'asset', 'inventory', 0);"
      "UPDATE accounts SET is_active = 0 WHERE id = 9001");
  move(1, 1, 1, 1, "sale", -1, -100);
  // Both accounts are inactive, so the lower id decides.
  EXPECT_EQ(written(), (Lines{"13:100", "9001:-100:1"}));
  // Being active now outranks the lower id of 9001.
  books.exec("UPDATE accounts SET is_active = 1 WHERE id = 9100");
  EXPECT_EQ(written(), (Lines{"13:100", "9100:-100:1"}));
}

TEST_F(StockCostSplits, MissingAccountsRefuseWithTheirSentences) {
  move(1, 1, 1, 1, "sale", -1, -100);
  books.exec("UPDATE accounts SET detail = NULL WHERE id = 9001");
  // The inventory account is looked up before the offset, so its sentence comes first.
  auto no_inventory = write_lines();
  ASSERT_FALSE(no_inventory);
  EXPECT_EQ(no_inventory.error(), kNoInventoryAccountText);

  // Inventory is restored so that the run gets as far as cost of goods sold. With 13 unmarked and
  // no setting in place, that search finds nothing.
  books.exec("UPDATE accounts SET detail = 'inventory' WHERE id = 9001;"
             "UPDATE accounts SET cost_of_sales = 0 WHERE id = 13");
  auto no_cogs = write_lines();
  ASSERT_FALSE(no_cogs);
  EXPECT_EQ(no_cogs.error(), kNoCogsAccountText);
}

TEST_F(StockCostSplits, CostOfGoodsSoldComesFromTheSettingWhenItIsAWholeNumber) {
  struct Case {
    const char* setting;
    std::int64_t account;
  };
  // A leading sign is accepted. Spaces, letters, a lone sign, empty text and a number beyond 64
  // bits fall back to the marked account, 13. 42 and -7 come back without being looked up in
  // accounts.
  const std::vector<Case> cases = {
      {"42", 42},   {"+42", 42},  {"-7", -7},  {" 42", 13}, {"42 ", 13},
      {"4x2", 13},  {"", 13},     {"+", 13},   {"99999999999999999999", 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    setting("inventory_cogs_account", c.setting);
    auto account = cogs();
    ASSERT_TRUE(account) << account.error();
    EXPECT_EQ(*account, c.account);
  }
}

TEST_F(StockCostSplits, CostOfGoodsSoldIsTheFirstMarkedExpenseAccountWithoutDetail) {
  books.exec(
      "INSERT INTO accounts (id, name, type, cost_of_sales, detail) VALUES (7000, 'Freight in', "
      "'expense', 1, 'freight');"
      "INSERT INTO accounts (id, name, type, cost_of_sales) VALUES (12000, 'COGS 2', 'expense', 1);"
      "UPDATE accounts SET is_active = 0 WHERE id = 13");
  auto account = cogs();
  ASSERT_TRUE(account) << account.error();
  // 7000 has a lower id but is ruled out by its detail, and 13, being inactive, sorts after the
  // active 12000.
  EXPECT_EQ(*account, 12000);
}

}  // namespace
}  // namespace stock
