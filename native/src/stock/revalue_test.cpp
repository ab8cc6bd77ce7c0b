#include "stock/revalue.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/stock_test_books.hpp"

namespace stock {
namespace {

using stock_testing::StockBooks;

class StockRevalue : public StockBooks {
 protected:
  // Re-values `products` from `from` and answers the changed transactions.
  TransactionSet revalue(const std::string& from, ProductSet products) {
    TransactionSet changed;
    auto status = in_write([&](writes::Write& write) {
      return revalue_stock(write, from, products, changed);
    });
    EXPECT_TRUE(status) << status.error();
    return changed;
  }
};

struct StoredMove {
  const char* kind;
  double quantity;
  std::int64_t value;  // as stored before re-costing
};

struct WorkedExample {
  const char* name;
  std::vector<StoredMove> moves;  // one transaction each, a day apart
  const char* product_cost;
  std::vector<std::int64_t> values;  // after re-costing
};

TEST_F(StockRevalue, WorkedExamplesValueEveryMoveAtMovingAverage) {
  const std::vector<WorkedExample> examples = {
      {"purchase then sale", {{"purchase", 10, 1000}, {"sale", -4, 0}}, "NULL", {1000, -400}},
      {"sale ahead of its purchase", {{"sale", -5, 0}, {"purchase", 10, 3000}}, "NULL",
       {-1500, 3000}},
      {"sale partly covered",
       {{"purchase", 2, 200}, {"sale", -5, 0}, {"purchase", 10, 3000}}, "NULL",
       {200, -1100, 3000}},
      {"no layer and no average", {{"sale", -2, 0}}, "250", {-500}},
      {"adjustment in at the last average",
       {{"purchase", 3, 360}, {"sale", -3, 0}, {"adjust", 3, 0}}, "NULL", {360, -360, 360}},
      {"halves away from zero",
       {{"purchase", 3, 1000}, {"sale", -1, 0}, {"sale", -1, 0}}, "NULL", {1000, -333, -334}},
      {"10 at 5.00, 10 at 7.00, sale of 15",
       {{"purchase", 10, 5000}, {"purchase", 10, 7000}, {"sale", -15, 0}}, "NULL",
       {5000, 7000, -9000}},
      {"quantity 0 is worth 0", {{"purchase", 2, 500}, {"adjust", 0, 77}}, "NULL", {500, 0}},
      {"adjustment in with nothing on hand takes the next purchase's cost",
       {{"adjust", 2, 0}, {"purchase", 4, 1000}}, "90", {500, 1000}},
      {"adjustment in with no purchase takes the product's cost", {{"adjust", 2, 0}}, "90",
       {180}},
      {"adjustment in with no cost at all", {{"adjust", 2, 5}}, "NULL", {0}},
      {"stock back to zero keeps the last average",
       {{"purchase", 4, 1000}, {"sale", -4, 0}, {"sale", -2, 0}}, "NULL", {1000, -1000, -500}},
      {"purchases keep whatever they hold", {{"purchase", 3, 7}, {"opening", 2, 1001}}, "NULL",
       {7, 1001}},
  };
  std::int64_t product_id = 100;
  for (const WorkedExample& example : examples) {
    SCOPED_TRACE(example.name);
    ++product_id;
    product(product_id, "product", example.product_cost);
    std::vector<std::int64_t> move_ids;
    for (std::size_t i = 0; i < example.moves.size(); ++i) {
      const std::int64_t id = product_id * 100 + static_cast<std::int64_t>(i);
      transaction(id, "2025-01-" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1));
      move(id, id, 1, product_id, example.moves[i].kind, example.moves[i].quantity,
           example.moves[i].value);
      move_ids.push_back(id);
    }
    revalue("2000-01-01", {product_id});
    std::vector<std::int64_t> values;
    for (std::int64_t id : move_ids) values.push_back(value_of(id));
    EXPECT_EQ(values, example.values);
  }
}

class StockRevalueHistory : public StockRevalue {
 protected:
  void SetUp() override {
    StockRevalue::SetUp();
    product(1);
  }
};

TEST_F(StockRevalueHistory, BackDatedPurchaseRevaluesTheLaterSaleOnly) {
  transaction(1, "2025-01-10");
  move(1, 1, 1, 1, "purchase", 10, 5000);
  transaction(2, "2025-01-15");
  move(2, 2, 1, 1, "sale", -2, 0);
  transaction(3, "2025-02-01");
  move(3, 3, 1, 1, "sale", -5, 0);
  EXPECT_EQ(revalue("2025-01-01", {1}), (TransactionSet{2, 3}));
  EXPECT_EQ(value_of(2), -1000);
  EXPECT_EQ(value_of(3), -2500);

  // A purchase of 10 at 7.00 slipped in on 01-20: only the later sale changes.
  transaction(4, "2025-01-20");
  move(4, 4, 1, 1, "purchase", 10, 7000);
  EXPECT_EQ(revalue("2025-01-20", {1}), (TransactionSet{3}));
  EXPECT_EQ(value_of(2), -1000);
  EXPECT_EQ(value_of(3), -3056);  // 5 of 18 units worth 4000 + 7000

  // Nothing changed: nothing is written and no transaction is reported.
  EXPECT_TRUE(revalue("2025-01-01", {1}).empty());
}

TEST_F(StockRevalueHistory, MovesBeforeTheFromDateCountWithTheirStoredValues) {
  transaction(1, "2025-01-01");
  move(1, 1, 1, 1, "purchase", 10, 1000);
  transaction(2, "2025-01-02");
  move(2, 2, 1, 1, "sale", -4, -999);
  transaction(3, "2025-02-01");
  move(3, 3, 1, 1, "sale", -1, -5);
  EXPECT_EQ(revalue("2025-02-01", {1}), (TransactionSet{3}));
  EXPECT_EQ(value_of(2), -999);
  EXPECT_EQ(value_of(3), 0);  // V = 1, Q = 6
}

class StockRevalueBelowZero : public StockRevalueHistory {
 protected:
  void SetUp() override {
    StockRevalueHistory::SetUp();
    transaction(1, "2025-01-01");
    move(1, 1, 1, 1, "purchase", 1, 100);
    transaction(2, "2025-01-02");
    move(2, 2, 1, 1, "sale", -3, -999);
    transaction(3, "2025-03-01");
    move(3, 3, 1, 1, "purchase", 10, 2000);
  }
};

TEST_F(StockRevalueBelowZero, AnEarlierSaleTakingStockBelowZeroIsRewritten) {
  revalue("2025-02-01", {1});
  EXPECT_EQ(value_of(2), -500);  // 100 for the one on hand, 2 × 200 from the later purchase
}

TEST_F(StockRevalueBelowZero, NothingOnOrBeforeTheClosingDateIsRewritten) {
  setting("closing_date", "2025-01-02");
  revalue("2025-01-01", {1});
  EXPECT_EQ(value_of(2), -999);
}

TEST_F(StockRevalueBelowZero, AClosingDateOfSpacesIsNone) {
  setting("closing_date", "   ");
  revalue("2025-02-01", {1});
  EXPECT_EQ(value_of(2), -500);
}

TEST_F(StockRevalueHistory, AShortfallNeverTakesTheSameLaterUnitsTwice) {
  // Two sales ahead of stock: the first takes the 3 units at 100, the second
  // the next 3 at 300, even though the first sale is closed.
  setting("closing_date", "2025-01-01");
  transaction(1, "2025-01-01");
  move(1, 1, 1, 1, "sale", -3, -300);
  transaction(2, "2025-01-02");
  move(2, 2, 1, 1, "sale", -3, 0);
  transaction(3, "2025-01-03");
  move(3, 3, 1, 1, "purchase", 3, 300);
  transaction(4, "2025-01-04");
  move(4, 4, 1, 1, "purchase", 3, 900);
  revalue("2000-01-01", {1});
  EXPECT_EQ(value_of(1), -300);
  EXPECT_EQ(value_of(2), -900);
}

// A kit (product 1) built from a material (product 2).
class StockRevalueBuilds : public StockRevalue {
 protected:
  void SetUp() override {
    StockRevalue::SetUp();
    product(1);
    product(2, "material");
    transaction(1, "2025-01-01");
    move(1, 1, 1, 2, "purchase", 10, 1000);
    transaction(2, "2025-01-05", "build");
    move(20, 2, 1, 1, "build_in", 2, 0);
    move(21, 2, 2, 2, "build_out", -4, 0, "20");
    transaction(3, "2025-01-10");
    move(3, 3, 1, 1, "sale", -1, 0);
  }
};

TEST_F(StockRevalueBuilds, AMaterialsCostReachesTheBuildAndTheProductMadeFromIt) {
  // Product 1 has the lower id, yet the material is valued first.
  EXPECT_EQ(revalue("2000-01-01", {1, 2}), (TransactionSet{2, 3}));
  EXPECT_EQ(value_of(21), -400);
  EXPECT_EQ(value_of(20), 400);
  EXPECT_EQ(value_of(3), -200);

  // The material was dearer: a back-dated purchase re-values the build and
  // then the kit's sale from the build's date.
  transaction(4, "2025-01-02");
  move(4, 4, 1, 2, "purchase", 10, 3000);
  EXPECT_EQ(revalue("2025-01-02", {2}), (TransactionSet{2, 3}));
  EXPECT_EQ(value_of(21), -800);
  EXPECT_EQ(value_of(20), 800);
  EXPECT_EQ(value_of(3), -400);
}

TEST_F(StockRevalueBuilds, AClosedBuildIsLeftAlone) {
  revalue("2000-01-01", {1, 2});
  setting("closing_date", "2025-01-05");
  transaction(4, "2025-01-02");
  move(4, 4, 1, 2, "purchase", 10, 3000);
  revalue("2025-01-02", {2});
  EXPECT_EQ(value_of(21), -400);
  EXPECT_EQ(value_of(20), 400);
}

TEST_F(StockRevalueBuilds, AMissingBuildIsADatabaseFailure) {
  books.exec("DELETE FROM stock_moves WHERE id = 20");
  TransactionSet changed;
  auto status = in_write([&](writes::Write& write) {
    return revalue_stock(write, "2000-01-01", {2}, changed);
  });
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(),
            "no rows returned by a query that expected to return at least one row");
}

TEST_F(StockRevalue, BuildsFeedingEachOtherEndAtThePassLimit) {
  // Each build uses up the other's product along with stock of its own, so
  // every pass makes the other build dearer and the values never settle.
  product(1);
  product(2);
  transaction(1, "2025-01-01");
  move(1, 1, 1, 1, "purchase", 1, 100);
  transaction(2, "2025-01-02", "build");
  move(21, 2, 1, 1, "build_in", 1, 0);
  move(22, 2, 2, 2, "build_in", 1, 0);
  move(23, 2, 3, 2, "build_out", -1, 0, "21");
  move(24, 2, 4, 1, "build_out", -2, 0, "22");
  TransactionSet changed;
  auto status = in_write([&](writes::Write& write) {
    return revalue_stock(write, "2000-01-01", {1, 2}, changed);
  });
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), kDidntSettleText);
  EXPECT_EQ(value_of(24), 0);  // the write was dropped
}

}  // namespace
}  // namespace stock
