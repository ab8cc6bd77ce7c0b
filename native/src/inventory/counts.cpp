/*
 * Saves and deletes inventory counts. A save reads the record, checks it on its own, then opens
 * one write in which store_count tests the closing date, reads the expected quantities, posts the
 * differences through save_stock_change_core and last stores the count with its lines. The vector
 * of expected quantities runs parallel to count.lines, so both must keep the same order and length
 * from step to step. A delete takes the adjustment first, then the count's lines, then the count
 * itself.
 */
#include "inventory/counts.hpp"

#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app_state/app_state.hpp"
#include "inventory/input.hpp"
#include "inventory/stock_changes.hpp"
#include "ledger/closing.hpp"
#include "ledger/query.hpp"
#include "lib/amounts.hpp"
#include "lib/records.hpp"
#include "writes/write_path.hpp"

namespace inventory {

namespace {

using json = nlohmann::ordered_json;
using ledger::params;

// --- Checks on the input alone ------------------------------------------------

// Everything that can be refused before the write opens.
lib::Status check_count(const CountInput& count) {
  // The order of these checks decides which message a count with several faults gets: an empty
  // count dated 2025-02-30 is told to count an item, not to enter a date.
  if (count.lines.empty()) return lib::fail("Count at least one item.");
  // NaN < 0 is false, so isfinite has to catch it. Exactly zero passes, since finding none of an
  // item is a real answer.
  for (const auto& line : count.lines)
    if (!std::isfinite(line.counted) || line.counted < 0) return lib::fail("A count can't be below zero.");
  // A loop of its own, so that a negative count on a later line is reported before a too large one
  // on an earlier line.
  for (const auto& line : count.lines)
    if (!lib::quantity_in_range(line.counted)) return lib::fail(lib::kQuantityTooLargeText);
  // Each line posts its own difference, so an item on two lines would be
  // adjusted twice.
  std::set<std::int64_t> products;
  for (const auto& line : count.lines)
    if (!products.insert(line.product_id).second) return lib::fail("Count each item once.");
  if (!ledger::is_calendar_date(count.date)) return lib::fail(kEnterDateText);
  return {};
}

// --- Writing ------------------------------------------------------------------

// What the books hold of the product at the end of the day: every move of
// every transaction dated on or before it, whatever its kind.
lib::Result<double> expected_on_hand(writes::Write& write, std::int64_t product_id, const std::string& date) {
  // The dates compare as text, which gives calendar order because they are written year first, as
  // in 2025-02-01.
  auto sum = ledger::query_value(write,
                                 "SELECT SUM(m.quantity) FROM stock_moves m JOIN transactions t ON t.id = m.transaction_id "
                                 "WHERE m.product_id = ? AND t.date <= ?",
                                 params(product_id, date));
  if (!sum) return sum.failure();
  // SUM over no rows is null, so a product without moves up to that date is expected at 0.0.
  return sum->is_number() ? round_to_count_places(sum->get<double>()) : 0.0;
}

// The count's adjustment: one line per item whose count differs from the
// books, in count order. Answers its transaction, or none when all matched.
lib::Result<std::optional<std::int64_t>> post_differences(writes::Write& write, const CountInput& count,
                                                          const std::vector<double>& expected,
                                                          const std::optional<std::string>& memo) {
  StockChangeInput change{"adjustment", count.date, memo ? "Inventory count: " + *memo : "Inventory count", {}};
  for (std::size_t i = 0; i < count.lines.size(); ++i) {
    // The expected figure is already rounded, but the subtraction can leave a binary remainder and
    // the counted figure may carry more places. Rounding the result makes the exact test against
    // zero reliable: 10 counted against 10.0001 gives -0.0001, while 10.00004 against 10 gives 0.
    const double difference = round_to_count_places(count.lines[i].counted - expected[i]);
    if (difference != 0)
      change.lines.push_back({count.lines[i].product_id, difference, count.account_id, std::nullopt, "Count"});
  }
  // A stock change without lines is refused with "Add at least one item.", so a count that matches
  // everywhere has to stop here.
  if (change.lines.empty()) return std::optional<std::int64_t>();
  // Without an id this makes a new transaction, and the change passes the same checks as one sent
  // by the stock form.
  auto saved = save_stock_change_core(write, std::nullopt, change);
  if (!saved) return saved.failure();
  return std::optional<std::int64_t>(*saved);
}

// Runs after the adjustment is posted because the count's row carries the transaction's id, or
// null when nothing differed. The lines keep the expected figure rounded and the counted one as
// entered.
lib::Result<std::int64_t> record_count(writes::Write& write, const CountInput& count,
                                       const std::vector<double>& expected, const std::optional<std::string>& memo,
                                       std::optional<std::int64_t> transaction_id) {
  auto count_id = writes::new_id(write, "inventory_counts");
  if (!count_id) return count_id.failure();
  auto inserted = ledger::execute(write, "INSERT INTO inventory_counts (id, date, memo, transaction_id) VALUES (?, ?, ?, ?)",
                                  params(*count_id, count.date, ledger::or_null(memo), ledger::or_null(transaction_id)));
  if (!inserted) return inserted.failure();
  for (std::size_t i = 0; i < count.lines.size(); ++i) {
    auto line_id = writes::new_id(write, "inventory_count_lines");
    if (!line_id) return line_id.failure();
    auto line = ledger::execute(
        write,
        "INSERT INTO inventory_count_lines (id, count_id, product_id, expected, counted) VALUES (?, ?, ?, ?, ?)",
        params(*line_id, *count_id, count.lines[i].product_id, expected[i], count.lines[i].counted));
    if (!line) return line.failure();
  }
  return *count_id;
}

lib::Result<json> store_count(writes::Write& write, const CountInput& count) {
  // Tested here too because a count without differences does not reach the same test in
  // save_stock_change_core.
  if (auto closed = ledger::check_closing_date(write, {count.date}); !closed) return closed.failure();
  std::vector<double> expected;
  for (const auto& line : count.lines) {
    // Every expected quantity is read before the adjustment is posted; read afterwards, the sums
    // would already include the count's own moves.
    auto on_hand = expected_on_hand(write, line.product_id, count.date);
    if (!on_hand) return on_hand.failure();
    expected.push_back(*on_hand);
  }
  const auto memo = trimmed_or_none(count.memo);
  auto transaction_id = post_differences(write, count, expected, memo);
  if (!transaction_id) return transaction_id.failure();
  auto count_id = record_count(write, count, expected, memo, *transaction_id);
  if (!count_id) return count_id.failure();
  return json(*count_id);
}

lib::Result<json> remove_count(writes::Write& write, std::int64_t id) {
  auto row = ledger::query_row(write, "SELECT date, transaction_id FROM inventory_counts WHERE id = ?", params(id));
  if (!row) return row.failure();
  if (!*row) return lib::fail("That count no longer exists.");
  const json& count = **row;
  if (auto closed = ledger::check_closing_date(write, {count["date"].get<std::string>()}); !closed)
    return closed.failure();
  // Null when the count matched the books; then there is no transaction to delete.
  if (count["transaction_id"].is_number_integer())
    if (auto deleted = ledger::delete_one_transaction(write, count["transaction_id"].get<std::int64_t>()); !deleted)
      return deleted.failure();
  // The lines refer to the count by its id, so they go before it.
  for (const char* sql : {"DELETE FROM inventory_count_lines WHERE count_id = ?", "DELETE FROM inventory_counts WHERE id = ?"})
    if (auto deleted = ledger::execute(write, sql, params(id)); !deleted) return deleted.failure();
  return json(nullptr);
}

}  // namespace

// Adding 0.0 turns a rounded -0.0 into 0.0, so a tiny shortfall is stored as
// nothing rather than as minus nothing.
double round_to_count_places(double quantity) { return std::round(quantity * 10000) / 10000 + 0.0; }

lib::Result<json> save_inventory_count(app_state::AppState& app, const lib::Args& args) {
  auto count = lib::read_record_arg(args.json("count"), "count", "save_inventory_count", &read_count_input);
  if (!count) return count.failure();
  auto pool = writes::write_pool(app);
  if (!pool) return pool.failure();
  if (auto checked = check_count(*count); !checked) return checked.failure();
  return writes::in_write(app.sync_wake, *pool, [&](writes::Write& write) { return store_count(write, *count); });
}

lib::Result<json> delete_inventory_count(app_state::AppState& app, const lib::Args& args) {
  auto pool = writes::write_pool(app);
  if (!pool) return pool.failure();
  const auto id = args.integer("id");
  return writes::in_write(app.sync_wake, *pool, [&](writes::Write& write) { return remove_count(write, id); });
}

}  // namespace inventory
