#pragma once
// The records the stock forms send: a stock change (a build, opening stock or
// an adjustment) with its item lines, and an inventory count with what was
// counted of each item; and their strict readers (lib/records.hpp), which
// test presence and JSON types only.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/result.hpp"

namespace inventory {

struct StockLineInput {
  std::int64_t product_id = 0;
  // Units: a build's how many were built, opening stock's how many are on
  // hand, an adjustment's signed change (positive in, negative out).
  double quantity = 0;
  std::optional<std::int64_t> account_id;  // the move's offset account; builds have none
  std::optional<double> unit_cost;         // opening stock only: cents per unit, fractions allowed
  std::optional<std::string> reason;       // adjustments only
};

struct StockChangeInput {
  std::string kind;  // "build", "opening" or "adjustment"
  std::string date;
  std::optional<std::string> memo;
  std::vector<StockLineInput> lines;
};

struct CountLineInput {
  std::int64_t product_id = 0;
  double counted = 0;
};

struct CountInput {
  std::string date;  // stock as it stood at the end of that day
  std::optional<std::string> memo;
  std::int64_t account_id = 0;  // where the differences go (the shrinkage account)
  std::vector<CountLineInput> lines;
};

lib::Result<StockLineInput> read_stock_line_input(const nlohmann::ordered_json& value);
lib::Result<StockChangeInput> read_stock_change_input(const nlohmann::ordered_json& value);
lib::Result<CountLineInput> read_count_line_input(const nlohmann::ordered_json& value);
lib::Result<CountInput> read_count_input(const nlohmann::ordered_json& value);

}  // namespace inventory
