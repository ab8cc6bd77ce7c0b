/*
 * Saves builds, opening stock and adjustments, each as one transaction with stock moves.
 * save_stock_change_core checks the input, writes or updates the transaction, replaces its moves
 * through a MoveWriter and then has settle_stock value the products concerned. The MoveWriter
 * gathers those products along the way, starting with the ones the old moves touched. The core
 * works inside a write its caller has opened, so the command here and an inventory count share the
 * same path.
 */
#include "inventory/stock_changes.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app_state/app_state.hpp"
#include "ledger/closing.hpp"
#include "ledger/query.hpp"
#include "lib/amounts.hpp"
#include "lib/records.hpp"
#include "lib/text.hpp"
#include "stock/stock.hpp"

namespace inventory {

namespace {

using json = nlohmann::ordered_json;
using ledger::params;

enum class ChangeKind { Build, Opening, Adjustment };

// The kind arrives as free text, so an unknown word gives nullopt, which check_change turns into a
// refusal.
std::optional<ChangeKind> change_kind(std::string_view kind) {
  if (kind == "build") return ChangeKind::Build;
  if (kind == "opening") return ChangeKind::Opening;
  if (kind == "adjustment") return ChangeKind::Adjustment;
  return std::nullopt;
}

// Builds are transactions of their own kind; opening stock and adjustments
// share one and are told apart by their moves.
std::string_view transaction_kind(ChangeKind kind) {
  return kind == ChangeKind::Build ? "build" : "stock_adjustment";
}

// --- Checks on the input alone ------------------------------------------------

lib::Status check_line(ChangeKind kind, const StockLineInput& line) {
  // A quantity within the tolerance of zero is treated as none given. isfinite is tested first
  // because NaN would pass the comparison.
  if (!std::isfinite(line.quantity) || std::fabs(line.quantity) < stock::kQuantityTolerance)
    return lib::fail("Every item needs a quantity.");
  if (!lib::quantity_in_range(line.quantity)) return lib::fail(lib::kQuantityTooLargeText);
  switch (kind) {
    case ChangeKind::Build:
      if (line.quantity < 0) return lib::fail("Enter how many were built.");
      break;
    case ChangeKind::Adjustment:
      // Negative quantities pass for an adjustment, since they are how stock goes out.
      if (!line.account_id) return lib::fail("Choose an account for every item's reason.");
      break;
    case ChangeKind::Opening:
      if (line.quantity < 0) return lib::fail("A starting quantity can't be below zero.");
      if (!line.account_id) return lib::fail("Starting quantities need an Opening Balance Equity account.");
      // A cost of zero (or minus zero) is a real answer: the items cost nothing.
      if (!line.unit_cost || !std::isfinite(*line.unit_cost) || *line.unit_cost < 0)
        return lib::fail("Enter a cost for every starting quantity.");
      // This limits the cost of one unit; write_opening tests the product of cost and quantity,
      // which can be too large even when both factors pass.
      if (*line.unit_cost > static_cast<double>(lib::kMaxCents)) return lib::fail(lib::kAmountTooLargeText);
      break;
  }
  return {};
}

// Needs no database, and answers the parsed kind so that later steps don't compare text again.
lib::Result<ChangeKind> check_change(const StockChangeInput& change) {
  auto kind = change_kind(change.kind);
  if (!kind) return lib::fail("Unknown kind of stock change '" + change.kind + "'.");
  if (!ledger::is_calendar_date(change.date)) return lib::fail(kEnterDateText);
  if (change.lines.empty())
    return lib::fail(*kind == ChangeKind::Build ? "Choose what was built." : "Add at least one item.");
  for (const auto& line : change.lines)
    if (auto checked = check_line(*kind, line); !checked) return checked.failure();
  // Comes after the line checks, so a faulty line in a build of several products is reported
  // first.
  if (*kind == ChangeKind::Build && change.lines.size() > 1) return lib::fail("A build makes one product.");
  return *kind;
}

// --- The transaction ------------------------------------------------------------

// The date of the stock change being replaced; refuses any other transaction.
lib::Result<std::string> replaced_date(writes::Write& write, std::int64_t id, std::string_view kind) {
  auto row = ledger::query_row(write, "SELECT kind, date FROM transactions WHERE id = ?", params(id));
  if (!row) return row.failure();
  if (!*row) return lib::fail("Transaction #" + std::to_string(id) + " no longer exists.");
  // Compares the stored transaction kind, which opening stock and adjustments share. One of these
  // can therefore replace the other, but neither can replace a build.
  if ((**row)["kind"].get<std::string>() != kind) return lib::fail("That transaction isn't one of these.");
  return (**row)["date"].get<std::string>();
}

// With an id the row is updated in place and keeps its id. Its kind isn't written, because
// replaced_date has already required it to be the same.
lib::Result<std::int64_t> write_transaction(writes::Write& write, std::optional<std::int64_t> id,
                                            std::string_view kind, const StockChangeInput& change) {
  // A missing or blank memo is stored as null.
  const json memo = ledger::or_null(trimmed_or_none(change.memo));
  if (id) {
    auto updated = ledger::execute(write, "UPDATE transactions SET date = ?, memo = ? WHERE id = ?",
                                   params(change.date, memo, *id));
    if (!updated) return updated.failure();
    return *id;
  }
  auto fresh = writes::new_id(write, "transactions");
  if (!fresh) return fresh.failure();
  auto inserted = ledger::execute(write, "INSERT INTO transactions (id, kind, date, memo) VALUES (?, ?, ?, ?)",
                                  params(*fresh, kind, change.date, memo));
  if (!inserted) return inserted.failure();
  return *fresh;
}

// --- The moves ------------------------------------------------------------------

// Writes one transaction's moves in order and gathers the products to
// re-value.
struct MoveWriter {
  writes::Write& write;
  std::int64_t transaction_id;
  // Starts with the products of the moves being replaced, and insert adds those of the new ones. A
  // product missing from this set would not be valued again.
  stock::ProductSet products;
  std::int64_t position = 0;

  lib::Result<std::int64_t> insert(std::int64_t product_id, std::string_view kind, double quantity,
                                   std::int64_t value, std::optional<std::int64_t> build_of,
                                   std::optional<std::int64_t> offset_account_id) {
    products.insert(product_id);
    return stock::insert_stock_move(write, position,
                                    {transaction_id, product_id, kind, quantity, value, build_of, offset_account_id});
  }
};

struct Product {
  std::string name;
  std::string kind;
};

// Looks the product up inside the write and refuses services. The name is kept for messages, the
// kind for write_build.
lib::Result<Product> stocked_product(writes::Write& write, std::int64_t product_id) {
  auto row = ledger::query_row(write, "SELECT name, kind FROM products WHERE id = ?", params(product_id));
  if (!row) return row.failure();
  if (!*row) return lib::fail("One of the items no longer exists.");
  Product product{(**row)["name"].get<std::string>(), (**row)["kind"].get<std::string>()};
  if (product.kind == "service") return lib::fail(product.name + " is a service, so it has no stock.");
  return product;
}

lib::Status write_adjustment(MoveWriter& moves, const StockLineInput& line) {
  // The value is written as 0 and is worked out when the stock is settled: three bolts taken out
  // at an average of 150 cents end up at -450.
  auto move = moves.insert(line.product_id, "adjust", line.quantity, 0, std::nullopt, line.account_id);
  if (!move) return move.failure();
  // The reason is not among the values insert passes on, so it is set on the move just made, by
  // its id.
  auto reasoned = ledger::execute(moves.write, "UPDATE stock_moves SET reason = ? WHERE id = ?",
                                  params(ledger::or_null(trimmed_or_none(line.reason)), *move));
  if (!reasoned) return reasoned.failure();
  return {};
}

// Quantity × unit cost must itself be an amount the books keep: saturated or
// rounded beyond that, the inventory account's sums would no longer add up.
lib::Status write_opening(MoveWriter& moves, const StockLineInput& line, const Product& product) {
  // Cents per unit times units gives cents: 10 units at 150 make 1500. The range is tested on the
  // unrounded product, before it becomes an integer.
  const double exact = *line.unit_cost * line.quantity;
  if (!lib::whole_cents_in_range(exact))
    return lib::fail("The starting quantity of " + product.name +
                     " times its cost is more than 90,071,992,547,409.91, the most an amount can be.");
  const std::int64_t value = stock::round_cents(exact);
  // Opening stock brings its own value, unlike the other moves, which are inserted with 0.
  auto move = moves.insert(line.product_id, "opening", line.quantity, value, std::nullopt, line.account_id);
  if (!move) return move.failure();
  return {};
}

// The product comes in and each of its materials goes out, in the order they
// are listed; the engine costs the materials and gives the product their sum.
lib::Status write_build(MoveWriter& moves, const StockLineInput& line, const Product& product) {
  auto components = stock::components_of(moves.write, line.product_id);
  if (!components) return components.failure();
  // Tested before the first insert. The product must be of the kind "product" and have at least
  // one material.
  if (product.kind != "product" || components->empty())
    return lib::fail(product.name + " isn't made from anything yet: list its materials in Products & services first.");
  // The incoming move has to be written first, because its id is stored as build_of on each
  // material's move and ties them to this build.
  auto built = moves.insert(line.product_id, "build_in", line.quantity, 0, std::nullopt, std::nullopt);
  if (!built) return built.failure();
  for (const auto& component : *components) {
    // The sign is turned because materials go out: building 5 with 2 of a material in each writes
    // -10.
    auto used = moves.insert(component.material_id, "build_out", -(line.quantity * component.quantity), 0, *built,
                             std::nullopt);
    if (!used) return used.failure();
  }
  return {};
}

// Writes the lines in input order and stops at the first failure. Moves already inserted are not
// removed here, so undoing them rests with the write the caller opened.
lib::Status write_moves(MoveWriter& moves, ChangeKind kind, const StockChangeInput& change) {
  for (const auto& line : change.lines) {
    auto product = stocked_product(moves.write, line.product_id);
    if (!product) return product.failure();
    lib::Status written;
    switch (kind) {
      case ChangeKind::Adjustment: written = write_adjustment(moves, line); break;
      case ChangeKind::Opening: written = write_opening(moves, line, *product); break;
      case ChangeKind::Build: written = write_build(moves, line, *product); break;
    }
    if (!written) return written;
  }
  return {};
}

}  // namespace

// Blank text counts as not given: "  spring  " gives "spring", and three blanks give nullopt.
// Counts use this for their memos too.
std::optional<std::string> trimmed_or_none(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const auto trimmed = lib::trim_white_space(*text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// Expects an open write and answers the transaction's id. With an id the change replaces that
// transaction, without one it makes a new one. The checks up to the closing date only read, so a
// refusal there comes before anything is written.
lib::Result<std::int64_t> save_stock_change_core(writes::Write& write, std::optional<std::int64_t> id,
                                                 const StockChangeInput& change) {
  auto kind = check_change(change);
  if (!kind) return kind.failure();
  auto tracking = stock::inventory_enabled(write);
  if (!tracking) return tracking.failure();
  if (!*tracking) return lib::fail("Turn on Track inventory in Settings → Books first.");

  const auto txn_kind = transaction_kind(*kind);
  std::optional<std::string> old_date;
  if (id) {
    auto date = replaced_date(write, *id, txn_kind);
    if (!date) return date.failure();
    old_date = std::move(*date);
  }
  // Both dates must be open: a change can be moved neither into a closed period nor out of one.
  std::vector<std::string> dates{change.date};
  if (old_date) dates.push_back(*old_date);
  if (auto closed = ledger::check_closing_date(write, dates); !closed) return closed.failure();

  auto transaction_id = write_transaction(write, id, txn_kind, change);
  if (!transaction_id) return transaction_id.failure();

  // The products of the old moves are re-valued too: one dropped from the
  // change gets its stock back.
  auto old_products = stock::products_moved_by(write, *transaction_id);
  if (!old_products) return old_products.failure();
  if (auto cleared = ledger::execute(write, "DELETE FROM stock_moves WHERE transaction_id = ?", params(*transaction_id));
      !cleared)
    return cleared.failure();
  // The old products are moved in here, so old_products must not be used after this line.
  MoveWriter moves{write, *transaction_id, std::move(*old_products)};
  if (auto written = write_moves(moves, *kind, change); !written) return written.failure();

  // Moving a change later re-values from where it was, so the moves in
  // between are costed without it.
  const std::string from = old_date ? std::min(*old_date, change.date) : change.date;
  // Comes last, when all the new moves are in place, since it gives the moves written with 0 their
  // value.
  if (auto settled = stock::settle_stock(write, from, std::move(moves.products), {*transaction_id}); !settled)
    return settled.failure();
  return *transaction_id;
}

// The record is read before the pool is asked for, so a malformed change is refused first. An
// absent id means a new change.
lib::Result<json> save_stock_change(app_state::AppState& app, const lib::Args& args) {
  auto change = lib::read_record_arg(args.json("change"), "change", "save_stock_change", &read_stock_change_input);
  if (!change) return change.failure();
  auto pool = writes::write_pool(app);
  if (!pool) return pool.failure();
  const auto id = args.optional_integer("id");
  // The return type is spelled out because the body returns both failures and JSON, from which the
  // compiler could not deduce a single type.
  return writes::in_write(app.sync_wake, *pool, [&](writes::Write& write) -> lib::Result<json> {
    auto saved = save_stock_change_core(write, id, *change);
    if (!saved) return saved.failure();
    return json(*saved);
  });
}

}  // namespace inventory
