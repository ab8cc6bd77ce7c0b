// Fuzzes the strict reader of a budget and the fiscal year its start month
// names: a year it accepts has twelve months, the first being the start.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "budgets/budgets.hpp"
#include "lib/args.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto months = budgets::fiscal_year_months(text); months && (months->size() != 12 || months->front() != text))
    __builtin_trap();
  std::optional<lib::RepeatedKey> repeated;
  const auto value = lib::parse_call_text(text, repeated);
  if (value.is_discarded()) return 0;
  if (auto budget = budgets::read_budget_input(value)) (void)budgets::fiscal_year_months(budget->start_month);
  return 0;
}
