// Fuzzes the strict readers of the stock forms' records: a stock change with
// its item lines and an inventory count with what was counted of each item.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "inventory/input.hpp"
#include "lib/args.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::optional<lib::RepeatedKey> repeated;
  const auto value = lib::parse_call_text(std::string_view(reinterpret_cast<const char*>(data), size), repeated);
  if (value.is_discarded()) return 0;
  (void)inventory::read_stock_change_input(value);
  (void)inventory::read_count_input(value);
  return 0;
}
