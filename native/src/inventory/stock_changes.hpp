#pragma once
// Stock changes: transactions whose lines all come from stock moves. A build
// turns materials into a finished product, opening stock brings starting
// quantities in at their unit costs, and an adjustment records items wasted,
// damaged, used, given away or found. The change is written with its moves,
// then the stock engine re-values the products it touched and writes the
// lines of every transaction whose values changed.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "inventory/input.hpp"
#include "lib/args.hpp"
#include "lib/result.hpp"
#include "writes/write_path.hpp"

namespace app_state {
class AppState;
}

namespace inventory {

// Stock changes and counts refuse a date that is not a real day written
// YYYY-MM-DD: the engine orders moves by the date's text and the closing
// date compares with it, so " 2025-03-01" or "2025-02-30" would be valued
// out of turn.
inline constexpr const char* kEnterDateText = "Enter a date.";

// The whole of a stock change on an already open write: its checks, in the
// order the forms rely on (the input alone first, so a malformed change is
// refused for what it is even while inventory is off), the transaction row,
// its moves and the engine's re-valuation. With an id the change replaces
// that stock change, keeping its id and transaction kind. Answers the
// transaction's id; never commits, and after a refusal the caller drops the
// write.
lib::Result<std::int64_t> save_stock_change_core(writes::Write& write, std::optional<std::int64_t> id,
                                                 const StockChangeInput& change);

// {id?, change} → the transaction's id: save_stock_change_core in one write.
lib::Result<nlohmann::ordered_json> save_stock_change(app_state::AppState& app, const lib::Args& args);

// The text without white space at either end, or none when nothing is left:
// how memos and reasons are stored.
std::optional<std::string> trimmed_or_none(const std::optional<std::string>& text);

}  // namespace inventory
