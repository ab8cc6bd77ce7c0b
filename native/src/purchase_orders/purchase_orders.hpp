#pragma once
// Purchase orders: what was ordered from a vendor, kept with its lines until
// bills and expenses bill them (a bill line names the order line it bills).
// Both commands are one write each; a refusal leaves the company file as it
// was.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/args.hpp"
#include "lib/result.hpp"

namespace app_state {
class AppState;
}

namespace purchase_orders {

inline constexpr const char* kNeedsNumberText = "A purchase order needs a number.";
inline constexpr const char* kNeedsLineText = "Add at least one line.";
inline constexpr const char* kQuantityText = "Every line needs a quantity above zero.";
inline constexpr const char* kCostText = "A line's cost can't be below zero.";
inline constexpr const char* kNumberTakenText = "Another purchase order already has that number.";
inline constexpr const char* kBilledOrderText =
    "Some of this purchase order has been billed, so it can't be deleted. Close it instead.";

struct PoLineInput {
  std::optional<std::int64_t> id;  // a saved line of this order, or none for a new one
  std::optional<std::int64_t> product_id;
  std::int64_t account_id = 0;
  std::optional<std::int64_t> project_id;
  std::optional<std::string> description;
  double quantity = 0;
  std::int64_t unit_cost = 0;  // cents per unit
  std::optional<std::int64_t> track1_id;
  std::optional<std::int64_t> track2_id;
  std::optional<std::int64_t> billable_customer_id;
};

struct PoInput {
  std::string number;
  std::int64_t vendor_id = 0;
  std::string date;
  std::optional<std::string> expected;
  std::optional<std::string> ship_to;
  std::optional<std::string> memo;
  std::vector<PoLineInput> lines;
};

// The strict readers; a failure is the reader's description.
lib::Result<PoInput> read_po_input(const nlohmann::ordered_json& value);
lib::Result<PoLineInput> read_po_line_input(const nlohmann::ordered_json& value);

// {id?, po} → the purchase order's id. Lines are stored in the order given;
// a line keeps its id only when it is a saved line of this order, and a saved
// line left out is removed unless something billed it.
lib::Result<nlohmann::ordered_json> save_purchase_order(app_state::AppState& app, const lib::Args& args);

// {id} → null. An order of which anything was billed stays; an id that names
// no order changes nothing.
lib::Result<nlohmann::ordered_json> delete_purchase_order(app_state::AppState& app, const lib::Args& args);

}  // namespace purchase_orders
