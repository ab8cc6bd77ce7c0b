#pragma once
// Stock moves: rows of `stock_moves`, each moving one product in or out of
// stock within one transaction (quantity positive into stock, value in cents
// signed like it), and the few product facts every writer of moves reads.
// Everything here runs on an open write and never commits by itself.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.hpp"
#include "writes/write_path.hpp"

namespace stock {

// Quantities within this of zero count as zero.
inline constexpr double kQuantityTolerance = 1e-9;

using ProductSet = std::set<std::int64_t>;      // product ids, ascending
using TransactionSet = std::set<std::int64_t>;  // transaction ids, ascending

// True exactly when the setting `inventory` is the text "1".
lib::Result<bool> inventory_enabled(writes::Write& write);

// The products the transaction's moves name (empty when it has none).
lib::Result<ProductSet> products_moved_by(writes::Write& write, std::int64_t transaction_id);

struct ProductFacts {
  std::string kind;                 // "product", "service" or "material"
  std::optional<std::int64_t> cost;  // cents per unit, when known
};

// The product's kind and cost; none when no product has that id.
lib::Result<std::optional<ProductFacts>> product_kind_and_cost(writes::Write& write,
                                                               std::int64_t product_id);

// One material of a product made from others, with the units of it that go
// into one unit of the product.
struct Component {
  std::int64_t material_id;
  double quantity;
};

// The product's materials in the order they were listed (empty when it is
// not made from anything).
lib::Result<std::vector<Component>> components_of(writes::Write& write, std::int64_t product_id);

struct NewMove {
  std::int64_t transaction_id = 0;
  std::int64_t product_id = 0;
  std::string_view kind;  // purchase, sale, build_in, build_out, adjust or opening
  double quantity = 0;
  std::int64_t value = 0;
  std::optional<std::int64_t> build_of;
  std::optional<std::int64_t> offset_account_id;
};

// A value or quantity of a move beyond what the books keep (lib/amounts.hpp).
inline constexpr const char* kStockValueTooLargeText =
    "That would make a stock value larger than 90,071,992,547,409.91, the most an amount can be, so nothing was "
    "changed.";

// Inserts one move with a new id; a quantity or value out of range is refused
// before anything is written. `position` is the caller's counter for the
// transaction (start it at 0): it is increased first and the new number is the
// move's position, so a transaction's moves run 1, 2, 3… Answers the move's id.
lib::Result<std::int64_t> insert_stock_move(writes::Write& write, std::int64_t& position,
                                            const NewMove& move);

// Rounds to whole cents, halves away from zero (the truncation of x plus the
// largest double below one half, carried with x's sign); saturates beyond the
// 64-bit range; not-a-number gives 0.
std::int64_t round_cents(double x);

}  // namespace stock
