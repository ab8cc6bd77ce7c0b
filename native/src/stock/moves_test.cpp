#include "stock/moves.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "testing/stock_test_books.hpp"

namespace stock {
namespace {

using stock_testing::StockBooks;

TEST(StockRoundCents, HalvesGoAwayFromZeroAndExtremesSaturate) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  const std::vector<std::pair<double, std::int64_t>> cases = {
      {333.5, 334},      {-333.5, -334},   {0.49999999999999994, 0}, {2.4999, 2},
      {-0.4, 0},         {3703.5, 3704},   {1e300, kMax},            {-1e300, kMin},
      {std::nan(""), 0}, {-0.0, 0},
  };
  for (const auto& [x, cents] : cases) EXPECT_EQ(round_cents(x), cents) << x;
}

class StockMoves : public StockBooks {};

TEST_F(StockMoves, MovesAreNumberedInOrderAndNameTheirProducts) {
  product(1);
  product(2);
  transaction(1, "2025-01-01", "build");
  std::vector<std::int64_t> positions;
  ProductSet moved;
  auto status = in_write([&](writes::Write& write) -> lib::Status {
    std::int64_t position = 0;
    auto made = insert_stock_move(write, position, {1, 2, "build_in", 1, 0, {}, {}});
    if (!made) return made.failure();
    auto used = insert_stock_move(write, position, {1, 1, "build_out", -2, 0, *made, {}});
    if (!used) return used.failure();
    auto again = insert_stock_move(write, position, {1, 1, "build_out", -1, 0, *made, {}});
    if (!again) return again.failure();
    positions.push_back(position);
    auto products = products_moved_by(write, 1);
    if (!products) return products.failure();
    moved = *products;
    return {};
  });
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(positions, std::vector<std::int64_t>{3});
  EXPECT_EQ(moved, (ProductSet{1, 2}));
  EXPECT_EQ(books.text("SELECT group_concat(position || kind, ' ') FROM (SELECT * FROM stock_moves "
                       "ORDER BY id)"),
            "1build_in 2build_out 3build_out");
  EXPECT_EQ(books.number("SELECT COUNT(*) FROM stock_moves WHERE build_of = "
                         "(SELECT id FROM stock_moves WHERE kind = 'build_in')"),
            2);
}

TEST_F(StockMoves, InventoryIsTrackedOnlyWhenTheSettingIsOne) {
  for (const auto& [value, tracked] :
       std::vector<std::pair<std::string, bool>>{{"1", true}, {"0", false}, {" 1", false}, {"", false}}) {
    setting("inventory", value);
    bool enabled = !tracked;
    auto status = in_write([&](writes::Write& write) -> lib::Status {
      auto found = inventory_enabled(write);
      if (!found) return found.failure();
      enabled = *found;
      return {};
    });
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(enabled, tracked) << "'" << value << "'";
  }
}

}  // namespace
}  // namespace stock
