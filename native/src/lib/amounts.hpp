#pragma once
// The range of amounts and quantities the books keep. The page does all its
// arithmetic in JavaScript numbers, whose whole numbers are exact only up to
// 2^53 - 1 (Number.MAX_SAFE_INTEGER); an amount beyond that would be shown
// and summed wrongly there, and a few of them would overflow the database's
// 64-bit sums. So every command that stores an amount, a quantity or a stock
// value refuses one beyond that range, with the texts below.
#include <cmath>
#include <cstdint>
#include <optional>

namespace lib {

inline constexpr std::int64_t kMaxCents = 9'007'199'254'740'991;  // 2^53 - 1
inline constexpr double kMaxQuantity = 9'007'199'254'740'991.0;

inline constexpr const char* kAmountTooLargeText = "That amount is too large: the most is 90,071,992,547,409.91.";
inline constexpr const char* kQuantityTooLargeText = "That quantity is too large: the most is 9,007,199,254,740,991.";

inline bool cents_in_range(std::int64_t cents) { return cents >= -kMaxCents && cents <= kMaxCents; }

// A finite quantity within the range (the readers take 1e400 as infinity).
inline bool quantity_in_range(double quantity) {
  return std::isfinite(quantity) && std::fabs(quantity) <= kMaxQuantity;
}

inline bool optional_cents_in_range(const std::optional<std::int64_t>& cents) {
  return !cents || cents_in_range(*cents);
}
inline bool optional_quantity_in_range(const std::optional<double>& quantity) {
  return !quantity || quantity_in_range(*quantity);
}

// Cents computed in floating point (quantity × unit cost, a moving average
// × units), rounded to whole cents with halves away from zero; none when the
// result is not a number or lies beyond the range, where it can't be kept.
inline std::optional<std::int64_t> whole_cents_in_range(double cents) {
  if (!std::isfinite(cents)) return std::nullopt;
  const double rounded = std::round(cents);
  if (std::fabs(rounded) > static_cast<double>(kMaxCents)) return std::nullopt;
  return static_cast<std::int64_t>(rounded);
}

}  // namespace lib
