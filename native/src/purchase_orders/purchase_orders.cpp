/*
 * Saves and deletes purchase orders together with their lines. A save reads the arguments
 * strictly, checks the whole order without touching the database, and then does its work inside
 * one write: the order's row first, then the removal of dropped lines, then the remaining and new
 * lines. The ids that remove_dropped_lines answers are the only ones write_lines may reuse. Lines
 * that splits refer to through po_line_id are what restrict both commands, and a failure at any
 * step is passed straight up so the write as a whole is refused.
 */
#include "purchase_orders/purchase_orders.hpp"

#include <algorithm>
#include <cmath>

#include "app_state/app_state.hpp"
#include "ledger/closing.hpp"
#include "ledger/query.hpp"
#include "lib/amounts.hpp"
#include "lib/records.hpp"
#include "lib/text.hpp"
#include "writes/write_path.hpp"

namespace purchase_orders {

using json = nlohmann::ordered_json;
using ledger::execute;
using ledger::or_null;
using ledger::params;
using ledger::query_integer;
using ledger::query_rows;

namespace {

// --- Checks before anything is written ------------------------------------------

std::string trimmed(const std::string& text) { return std::string(lib::trim_white_space(text)); }

lib::Status check_order(const PoInput& po) {
  if (trimmed(po.number).empty()) return lib::fail(kNeedsNumberText);
  if (po.lines.empty()) return lib::fail(kNeedsLineText);
  for (const auto& line : po.lines)
    if (!std::isfinite(line.quantity) || line.quantity <= 0) return lib::fail(kQuantityText);
  for (const auto& line : po.lines)
    if (line.unit_cost < 0) return lib::fail(kCostText);
  // The page shows each line's amount, quantity × unit cost, in whole cents.
  for (const auto& line : po.lines) {
    if (!lib::quantity_in_range(line.quantity)) return lib::fail(lib::kQuantityTooLargeText);
    // The cost is checked alone as well as in the product, since a tiny quantity could bring a
    // huge cost back into range. The product is taken in doubles, so it can't overflow an integer:
    // 0.5 × 1250 is 625 cents.
    if (!lib::cents_in_range(line.unit_cost) ||
        !lib::whole_cents_in_range(line.quantity * static_cast<double>(line.unit_cost)))
      return lib::fail(lib::kAmountTooLargeText);
  }
  // The table checks only the date's shape, so 2025-13-45 would be stored and
  // sorted among real days.
  if (!ledger::is_calendar_date(po.date) || (po.expected && !ledger::is_calendar_date(*po.expected)))
    return lib::fail(ledger::kChooseDateText);
  return {};
}

// --- Writing ---------------------------------------------------------------------

lib::Failure order_error(const std::string& error) {
  // Recognises a taken number by SQLite's own message, which names the table and column; renaming
  // either would let the raw text reach the user. Other errors, such as a failed foreign key, pass
  // through unchanged.
  if (error.find("UNIQUE constraint failed: purchase_orders.number") != std::string::npos)
    return lib::fail(kNumberTakenText);
  return lib::fail(error);
}

// The number is stored trimmed, so the unique constraint sees " PO-9 " and "PO-9" as the same.
lib::Result<std::int64_t> insert_order(writes::Write& write, const PoInput& po) {
  auto id = writes::new_id(write, "purchase_orders");
  if (!id) return id.failure();
  auto inserted = execute(write,
                          "INSERT INTO purchase_orders (id, number, vendor_id, date, expected, ship_to, memo) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?)",
                          params(*id, trimmed(po.number), po.vendor_id, po.date, or_null(po.expected),
                                 or_null(po.ship_to), or_null(po.memo)));
  if (!inserted) return order_error(inserted.error());
  return *id;
}

lib::Status update_order(writes::Write& write, std::int64_t id, const PoInput& po) {
  auto updated = execute(write,
                         "UPDATE purchase_orders SET number = ?, vendor_id = ?, date = ?, expected = ?, ship_to = ?, "
                         "memo = ? WHERE id = ?",
                         params(trimmed(po.number), po.vendor_id, po.date, or_null(po.expected),
                                or_null(po.ship_to), or_null(po.memo), id));
  if (!updated) return order_error(updated.error());
  // SQLite counts a matched row even when its values stay the same, so zero means the order is
  // gone and not that nothing was edited. Stopping here keeps the edit from going on to the lines.
  if (*updated == 0) return lib::fail("Purchase order #" + std::to_string(id) + " no longer exists.");
  return {};
}

// A line without an id never matches, because an empty optional equals no number.
bool is_given(const PoInput& po, std::int64_t line_id) {
  return std::any_of(po.lines.begin(), po.lines.end(), [&](const PoLineInput& line) { return line.id == line_id; });
}

// Removes the order's saved lines that are no longer given, unless a bill or
// expense line bills them; answers the ids of the saved lines.
lib::Result<std::vector<std::int64_t>> remove_dropped_lines(writes::Write& write, std::int64_t id,
                                                            const PoInput& po) {
  auto present = query_rows(write, "SELECT id, description FROM purchase_order_lines WHERE po_id = ?", params(id));
  if (!present) return present.failure();
  std::vector<std::int64_t> saved_ids;
  for (const auto& row : *present) {
    const auto line_id = row["id"].get<std::int64_t>();
    // The id is noted before the line's fate is known, so the list can hold ids deleted below.
    // That does no harm: those are exactly the ids no given line names.
    saved_ids.push_back(line_id);
    if (is_given(po, line_id)) continue;
    // Billing is judged by the summed quantity, so splits of 2 and -2 on one line don't count as
    // billed.
    auto billed = query_integer(write, "SELECT SUM(po_quantity) > 0 FROM splits WHERE po_line_id = ?",
                                params(line_id));
    if (!billed) return billed.failure();
    if (*billed) {
      const json& description = row["description"];
      // A line saved with a blank description holds null, so the message then begins with "A line"
      // instead of a name.
      const bool named = description.is_string() && !lib::trim_white_space(description.get<std::string>()).empty();
      return lib::fail((named ? description.get<std::string>() : std::string("A line")) +
                       " has been billed, so it can't be removed from the purchase order.");
    }
    if (auto deleted = execute(write, "DELETE FROM purchase_order_lines WHERE id = ?", params(line_id)); !deleted)
      return deleted.failure();
  }
  return saved_ids;
}

// For a new order reusable_ids is empty, so an id given on one of its lines is not kept.
lib::Status write_lines(writes::Write& write, std::int64_t id, const PoInput& po,
                        std::vector<std::int64_t> reusable_ids) {
  // Positions count from 0 in the order given and are rewritten on each save, so moving a line in
  // the input is enough to move it in the order.
  std::int64_t position = 0;
  for (const auto& line : po.lines) {
    // A saved line's id is kept once; a repeat, or a line of another order,
    // becomes a new line of this one, so no line overwrites another.
    auto line_id = writes::kept_or_new_id(write, "purchase_order_lines", reusable_ids, line.id);
    if (!line_id) return line_id.failure();
    const std::string description = line.description ? trimmed(*line.description) : "";
    // A kept id conflicts with its own row and updates it in place, which keeps the splits that
    // bill the line pointing at it; deleting and inserting again would not. The update leaves
    // po_id out, since a kept id already belongs to this order.
    auto written = execute(
        write,
        "INSERT INTO purchase_order_lines (id, po_id, position, product_id, account_id, description, quantity, "
        "unit_cost, project_id, track1_id, track2_id, billable_customer_id) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT (id) DO UPDATE SET position = excluded.position, product_id = excluded.product_id, "
        "account_id = excluded.account_id, description = excluded.description, quantity = excluded.quantity, "
        "unit_cost = excluded.unit_cost, project_id = excluded.project_id, track1_id = excluded.track1_id, "
        "track2_id = excluded.track2_id, billable_customer_id = excluded.billable_customer_id",
        params(*line_id, id, position++, or_null(line.product_id), line.account_id,
               description.empty() ? json(nullptr) : json(description), line.quantity, line.unit_cost,
               or_null(line.project_id), or_null(line.track1_id), or_null(line.track2_id),
               or_null(line.billable_customer_id)));
    if (!written) return written.failure();
  }
  return {};
}

// With an id this edits that order, without one it makes a new order; both paths meet in
// write_lines.
lib::Result<json> save_order(writes::Write& write, std::optional<std::int64_t> id, const PoInput& po) {
  std::vector<std::int64_t> saved_ids;
  std::int64_t order_id = 0;
  if (id) {
    // The order's row goes first, so an unknown id or a taken number is refused before a line is
    // touched.
    if (auto updated = update_order(write, *id, po); !updated) return updated.failure();
    auto kept = remove_dropped_lines(write, *id, po);
    if (!kept) return kept.failure();
    saved_ids = std::move(*kept);
    order_id = *id;
  } else {
    auto inserted = insert_order(write, po);
    if (!inserted) return inserted.failure();
    order_id = *inserted;
  }
  if (auto written = write_lines(write, order_id, po, std::move(saved_ids)); !written) return written.failure();
  return json(order_id);
}

// An id that names no order passes through: the count is 0, the deletes match no rows and the
// answer is null.
lib::Result<json> delete_order(writes::Write& write, std::int64_t id) {
  // Counts the splits whatever their quantity, which is stricter than the sum in
  // remove_dropped_lines: splits of 2 and -2 still hold the order.
  auto billed = query_integer(write,
                              "SELECT COUNT(*) FROM splits WHERE po_line_id IN "
                              "(SELECT id FROM purchase_order_lines WHERE po_id = ?)",
                              params(id));
  if (!billed) return billed.failure();
  if (*billed > 0) return lib::fail(kBilledOrderText);
  // The lines go before the order because they refer to it by po_id.
  for (const char* sql : {"DELETE FROM purchase_order_lines WHERE po_id = ?", "DELETE FROM purchase_orders WHERE id = ?"})
    if (auto deleted = execute(write, sql, params(id)); !deleted) return deleted.failure();
  return json(nullptr);
}

}  // namespace

lib::Result<PoLineInput> read_po_line_input(const json& value) {
  using L = PoLineInput;
  // Built on the first call and shared by later ones, so it must hold nothing that depends on the
  // value being read.
  static const std::vector<lib::RecordField<L>> fields = {
      lib::optional_integer_field("id", &L::id),
      lib::optional_integer_field("productId", &L::product_id),
      lib::integer_field("accountId", &L::account_id),
      lib::optional_integer_field("projectId", &L::project_id),
      lib::optional_text_field("description", &L::description),
      lib::number_field("quantity", &L::quantity),
      lib::integer_field("unitCost", &L::unit_cost),
      lib::optional_integer_field("track1Id", &L::track1_id),
      lib::optional_integer_field("track2Id", &L::track2_id),
      lib::optional_integer_field("billableCustomerId", &L::billable_customer_id),
  };
  // Only the keys listed here must be present. A new required field has to be added to this list
  // as well as to the table above.
  return lib::read_record(value, "PoLineInput", fields, {"accountId", "quantity", "unitCost"});
}

lib::Result<PoInput> read_po_input(const json& value) {
  using P = PoInput;
  static const std::vector<lib::RecordField<P>> fields = {
      lib::text_field("number", &P::number),
      lib::integer_field("vendorId", &P::vendor_id),
      lib::text_field("date", &P::date),
      lib::optional_text_field("expected", &P::expected),
      lib::optional_text_field("shipTo", &P::ship_to),
      lib::optional_text_field("memo", &P::memo),
      lib::record_list_field("lines", &P::lines, &read_po_line_input),
  };
  // An absent "lines" fails here, while an empty list is read without complaint and refused later
  // by check_order.
  return lib::read_record(value, "PoInput", fields, {"number", "vendorId", "date", "lines"});
}

lib::Result<json> save_purchase_order(app_state::AppState& app, const lib::Args& args) {
  auto po = lib::read_record_arg(args.json("po"), "po", "save_purchase_order", &read_po_input);
  if (!po) return po.failure();
  auto pool = writes::write_pool(app);
  if (!pool) return pool.failure();
  // Checked before in_write, so an order that breaks these rules never starts a write. What only
  // the database can tell, such as a taken number, comes out of save_order.
  if (auto checked = check_order(*po); !checked) return checked.failure();
  const auto id = args.optional_integer("id");
  return writes::in_write(app.sync_wake, *pool, [&](writes::Write& write) { return save_order(write, id, *po); });
}

lib::Result<json> delete_purchase_order(app_state::AppState& app, const lib::Args& args) {
  const auto id = args.integer("id");
  // The billed check runs inside the same write as the deletes, so both work on the same state of
  // the file.
  return writes::gated_write(app, [&](writes::Write& write) { return delete_order(write, id); });
}

}  // namespace purchase_orders
