#include "stock/saved_moves.hpp"

#include <algorithm>

#include "stock/cost_splits.hpp"
#include "stock/revalue.hpp"
#include "stock/statements.hpp"

namespace stock {

namespace {

// What a line's stock move works with.
struct LineFacts {
  std::optional<std::int64_t> product_id;
  double units = 1;
};

// A line names its units with its quantity, else with the quantity of the
// purchase-order line it bills; anything absent, not positive or not a
// number counts as one unit.
double units_of(const ItemLine& line) {
  const std::optional<double> given = line.quantity ? line.quantity : line.po_quantity;
  return given && *given > 0 ? *given : 1.0;
}

lib::Result<std::optional<std::int64_t>> purchase_order_product(writes::Write& write,
                                                                std::int64_t po_line_id) {
  auto statement =
      prepare_bound(write, "SELECT product_id FROM purchase_order_lines WHERE id = ?", {po_line_id});
  if (!statement) return statement.failure();
  auto row = statement->step();
  if (!row) return row.failure();
  if (!*row || statement->column_is_null(0)) return std::optional<std::int64_t>{};
  return std::optional<std::int64_t>{statement->column_int64(0)};
}

lib::Result<LineFacts> facts_of(writes::Write& write, const std::string& kind,
                                const ItemLine& line) {
  LineFacts facts{line.product_id, units_of(line)};
  const bool bills_orders = kind == "bill" || kind == "expense";
  if (!facts.product_id && line.po_line_id && bills_orders) {
    auto product = purchase_order_product(write, *line.po_line_id);
    if (!product) return product.failure();
    facts.product_id = *product;
  }
  return facts;
}

lib::Result<bool> is_inventory_account(writes::Write& write, std::int64_t account_id) {
  auto statement = prepare_bound(write, "SELECT detail FROM accounts WHERE id = ?", {account_id});
  if (!statement) return statement.failure();
  auto row = statement->step();
  if (!row) return row.failure();
  return *row && !statement->column_is_null(0) && statement->column_text(0) == "inventory";
}

// Each bought line on an inventory account brings its units in at what was
// paid; a credit line (a return) takes them out at its amount.
lib::Status write_purchase_moves(writes::Write& write, const SavedTransaction& saved,
                                 std::int64_t& position, ProductSet& moved) {
  for (const ItemLine& line : saved.lines) {
    auto facts = facts_of(write, saved.kind, line);
    if (!facts) return facts.failure();
    if (!facts->product_id || line.amount == 0) continue;
    auto inventory = is_inventory_account(write, line.account_id);
    if (!inventory) return inventory.failure();
    if (!*inventory) continue;
    const double quantity = line.amount > 0 ? facts->units : -facts->units;
    auto id = insert_stock_move(write, position,
                                {saved.id, *facts->product_id, "purchase", quantity, line.amount,
                                 std::nullopt, std::nullopt});
    if (!id) return id.failure();
    moved.insert(*facts->product_id);
  }
  return {};
}

// Units of the product on hand before the invoice: the moves of transactions
// dated earlier, or on the same date with a lower id.
lib::Result<double> on_hand_before(writes::Write& write, std::int64_t product_id,
                                   const SavedTransaction& invoice) {
  auto statement = prepare_bound(
      write,
      "SELECT COALESCE(SUM(m.quantity), 0) FROM stock_moves m "
      "JOIN transactions t ON t.id = m.transaction_id "
      "WHERE m.product_id = ?1 AND (t.date < ?2 OR (t.date = ?2 AND t.id < ?3))",
      {product_id, invoice.date, invoice.id});
  if (!statement) return statement.failure();
  auto row = statement->step();
  if (!row) return row.failure();
  return *row ? statement->column_double(0) : 0.0;
}

// A kit sold beyond what is on hand is assembled on the spot from its
// materials: a build_in of the shortfall and one build_out per material.
lib::Status write_automatic_build(writes::Write& write, const SavedTransaction& invoice,
                                  std::int64_t product_id, double units,
                                  const std::vector<Component>& components,
                                  std::int64_t& position, ProductSet& moved) {
  auto on_hand = on_hand_before(write, product_id, invoice);
  if (!on_hand) return on_hand.failure();
  const double shortfall = units - std::max(*on_hand, 0.0);
  if (shortfall <= kQuantityTolerance) return {};
  auto build_in = insert_stock_move(
      write, position, {invoice.id, product_id, "build_in", shortfall, 0, std::nullopt, std::nullopt});
  if (!build_in) return build_in.failure();
  for (const Component& component : components) {
    auto out = insert_stock_move(write, position,
                                 {invoice.id, component.material_id, "build_out",
                                  -(shortfall * component.quantity), 0, *build_in, std::nullopt});
    if (!out) return out.failure();
    moved.insert(component.material_id);
  }
  return {};
}

// Each product line of an invoice (a credit, or a free item) sells its units;
// the engine gives the sale its cost afterwards.
lib::Status write_sale_moves(writes::Write& write, const SavedTransaction& invoice,
                             std::int64_t cogs, std::int64_t& position, ProductSet& moved) {
  for (const ItemLine& line : invoice.lines) {
    if (!line.product_id || line.amount > 0) continue;
    const std::int64_t product_id = *line.product_id;
    auto facts = product_kind_and_cost(write, product_id);
    if (!facts) return facts.failure();
    if (!*facts || (*facts)->kind != "product") continue;
    const double units = units_of(line);
    auto components = components_of(write, product_id);
    if (!components) return components.failure();
    if (!components->empty())
      if (auto status = write_automatic_build(write, invoice, product_id, units, *components,
                                              position, moved);
          !status)
        return status;
    auto id = insert_stock_move(write, position,
                                {invoice.id, product_id, "sale", -units, 0, std::nullopt, cogs});
    if (!id) return id.failure();
    moved.insert(product_id);
  }
  return {};
}

lib::Status write_moves_by_kind(writes::Write& write, const SavedTransaction& saved,
                                ProductSet& moved) {
  std::int64_t position = 0;
  if (saved.kind == "bill" || saved.kind == "expense" || saved.kind == "vendor_credit")
    return write_purchase_moves(write, saved, position, moved);
  if (saved.kind == "invoice") {
    // Resolved once for the whole invoice, and required even when no line
    // names a product.
    auto cogs = cogs_account(write);
    if (!cogs) return cogs.failure();
    return write_sale_moves(write, saved, *cogs, position, moved);
  }
  return {};
}

std::string_view earlier(std::string_view a, std::string_view b) { return std::min(a, b); }

}  // namespace

lib::Status settle_stock(writes::Write& write, std::string_view from_date, ProductSet products,
                         TransactionSet transactions) {
  if (auto status = revalue_stock(write, from_date, std::move(products), transactions); !status)
    return status;
  for (std::int64_t transaction_id : transactions)
    if (auto status = write_stock_cost_splits(write, transaction_id); !status) return status;
  return {};
}

lib::Status store_stock_moves(writes::Write& write, const SavedTransaction& saved) {
  auto products = products_moved_by(write, saved.id);
  if (!products) return products.failure();
  // A transaction that ever moved stock keeps doing so, even after tracking
  // was switched off.
  bool tracking = !products->empty();
  if (!tracking) {
    auto enabled = inventory_enabled(write);
    if (!enabled) return enabled.failure();
    tracking = *enabled;
  }
  if (auto status =
          run_bound(write, "DELETE FROM stock_moves WHERE transaction_id = ?", {saved.id});
      !status)
    return status;
  if (tracking)
    if (auto status = write_moves_by_kind(write, saved, *products); !status) return status;
  const std::string_view from_date =
      saved.stored_date ? earlier(*saved.stored_date, saved.date) : std::string_view(saved.date);
  return settle_stock(write, from_date, std::move(*products), {saved.id});
}

lib::Status remove_stock_moves(writes::Write& write, std::int64_t transaction_id,
                               std::string_view date) {
  auto products = products_moved_by(write, transaction_id);
  if (!products) return products.failure();
  if (auto status =
          run_bound(write, "DELETE FROM stock_moves WHERE transaction_id = ?", {transaction_id});
      !status)
    return status;
  if (products->empty()) return {};
  return settle_stock(write, date, std::move(*products), {});
}

lib::Status revalue_after_redate(writes::Write& write, std::int64_t transaction_id,
                                 std::string_view old_date, std::string_view new_date) {
  auto products = products_moved_by(write, transaction_id);
  if (!products) return products.failure();
  if (products->empty()) return {};
  return settle_stock(write, earlier(old_date, new_date), std::move(*products), {});
}

}  // namespace stock
