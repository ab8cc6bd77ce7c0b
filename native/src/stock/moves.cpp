/*
 * Reads the facts about products and moves that stock code works from, inserts single moves and
 * rounds amounts to cents. The readers that go through rows share a pattern: prepare with
 * parameters, step until no row is left, and hand a database failure straight back.
 * insert_stock_move checks its ranges, takes a new id and then writes, advancing a position
 * counter that the caller keeps between calls. round_cents is plain arithmetic and touches no
 * database.
 */
#include "stock/moves.hpp"

#include <cmath>
#include <limits>

#include "lib/amounts.hpp"
#include "stock/statements.hpp"

namespace stock {

lib::Result<bool> inventory_enabled(writes::Write& write) {
  auto value = write.connection().query_value("SELECT value FROM settings WHERE key = 'inventory'");
  if (!value) return value.failure();
  // A value that is not text counts as off, and so does other text such as "true".
  return value->is_string() && value->get<std::string>() == "1";
}

lib::Result<ProductSet> products_moved_by(writes::Write& write, std::int64_t transaction_id) {
  auto statement = prepare_bound(
      write, "SELECT DISTINCT product_id FROM stock_moves WHERE transaction_id = ?",
      {transaction_id});
  if (!statement) return statement.failure();
  ProductSet products;
  while (true) {
    auto row = statement->step();
    // A failure is kept apart from the end of the rows, so an error midway never passes a partial
    // set off as complete.
    if (!row) return row.failure();
    if (!*row) break;
    products.insert(statement->column_int64(0));
  }
  return products;
}

lib::Result<std::vector<Component>> components_of(writes::Write& write, std::int64_t product_id) {
  auto statement = prepare_bound(
      write, "SELECT material_id, quantity FROM product_components WHERE product_id = ? ORDER BY id",
      {product_id});
  if (!statement) return statement.failure();
  std::vector<Component> components;
  while (true) {
    auto row = statement->step();
    if (!row) return row.failure();
    if (!*row) break;
    components.push_back({statement->column_int64(0), statement->column_double(1)});
  }
  return components;
}

lib::Result<std::optional<ProductFacts>> product_kind_and_cost(writes::Write& write,
                                                               std::int64_t product_id) {
  auto statement = prepare_bound(write, "SELECT kind, cost FROM products WHERE id = ?", {product_id});
  if (!statement) return statement.failure();
  auto row = statement->step();
  if (!row) return row.failure();
  if (!*row) return std::optional<ProductFacts>{};
  ProductFacts facts{statement->column_text(0), std::nullopt};
  // A null cost stays none, so that an unknown cost can be told from a cost of 0.
  if (!statement->column_is_null(1)) facts.cost = statement->column_int64(1);
  return std::optional<ProductFacts>{std::move(facts)};
}

lib::Result<std::int64_t> insert_stock_move(writes::Write& write, std::int64_t& position,
                                            const NewMove& move) {
  // Both checks come before the new id and the counter, so a refused move leaves the caller's
  // position as it was.
  if (!lib::quantity_in_range(move.quantity)) return lib::fail(lib::kQuantityTooLargeText);
  if (!lib::cents_in_range(move.value)) return lib::fail(kStockValueTooLargeText);
  auto id = writes::new_id(write, "stock_moves");
  if (!id) return id.failure();
  // From here on the number is used up, even if the insert fails.
  ++position;
  // The binds below number their parameters from 1 in the order of this column list, so a change
  // to one needs the same change in the other. Result columns, in the readers above, count from 0.
  auto statement = write.connection().prepare(
      "INSERT INTO stock_moves (id, transaction_id, position, product_id, kind, quantity, value, "
      "build_of, offset_account_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
  if (!statement) return statement.failure();
  // Each bind can only fail on a bad parameter number, which these are not;
  // the step reports anything the database refuses.
  (void)statement->bind_int64(1, *id);
  (void)statement->bind_int64(2, move.transaction_id);
  (void)statement->bind_int64(3, position);
  (void)statement->bind_int64(4, move.product_id);
  (void)statement->bind_text(5, move.kind);
  (void)statement->bind_double(6, move.quantity);
  (void)statement->bind_int64(7, move.value);
  (void)statement->bind_json(8, id_or_null(move.build_of));
  (void)statement->bind_json(9, id_or_null(move.offset_account_id));
  if (auto done = statement->run(); !done) return done.failure();
  return *id;
}

std::int64_t round_cents(double x) {
  // Comparisons with not-a-number are false, so it would slip past the limit check below into a
  // cast with no defined result.
  if (std::isnan(x)) return 0;
  // The largest double below one half: adding 0.5 itself would round
  // 0.49999999999999994 up to 1.
  constexpr double kJustBelowHalf = 0.49999999999999994;
  // Works on the size alone, so 2.5 and -2.5 both become 3 here and the sign returns at the end.
  // For 2.5 the sum lies so close to 3 that the addition itself gives 3; 2.4 gives about 2.9,
  // which is cut to 2.
  const double magnitude = std::trunc(std::fabs(x) + kJustBelowHalf);
  // 2^63 is exactly representable; anything at or beyond it saturates.
  constexpr double kLimit = 9223372036854775808.0;
  // Infinity ends here too. For -2^63 the minimum is the exact answer.
  if (magnitude >= kLimit)
    return x < 0 ? std::numeric_limits<std::int64_t>::min()
                 : std::numeric_limits<std::int64_t>::max();
  // Below 2^63 the cast fits, and so does the negated number.
  const auto whole = static_cast<std::int64_t>(magnitude);
  return x < 0 ? -whole : whole;
}

}  // namespace stock
