#pragma once
// Inventory counts, kept like a reconciliation: for each item counted, what
// the books expected on hand at the end of the count date and what was
// counted. The differences post as one stock adjustment (reason "Count")
// against the count's account. A count is never edited: it is deleted with
// its adjustment and counted again.
#include <nlohmann/json.hpp>

#include "lib/args.hpp"
#include "lib/result.hpp"

namespace app_state {
class AppState;
}

namespace inventory {

// Quantities of a count compare at four decimal places, halves away from zero.
double round_to_count_places(double quantity);

// {count} → the new count's id. The expected quantities are read inside the
// write, so they and the adjustment see the same books.
lib::Result<nlohmann::ordered_json> save_inventory_count(app_state::AppState& app, const lib::Args& args);

// {id} → null. The adjustment goes with the count, and the stock it moved is
// re-valued, so what is on hand returns to what the books had before.
lib::Result<nlohmann::ordered_json> delete_inventory_count(app_state::AppState& app, const lib::Args& args);

}  // namespace inventory
