// Fuzzes the strict reader of a purchase order with its lines.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lib/args.hpp"
#include "purchase_orders/purchase_orders.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::optional<lib::RepeatedKey> repeated;
  const auto value = lib::parse_call_text(std::string_view(reinterpret_cast<const char*>(data), size), repeated);
  if (!value.is_discarded()) (void)purchase_orders::read_po_input(value);
  return 0;
}
