/*
 * Reads cells as checked values: NULL or malformed content throws StoreError, while a column out
 * of range throws std::out_of_range from at().
 */
#include <charconv>

#include "store/connection.hpp"

namespace store {

const std::string& Row::text(std::size_t column) const {
  const auto& cell = cells_.at(column);
  if (!cell) throw StoreError("a column expected to hold a value is NULL");
  return *cell;
}

std::int64_t Row::integer(std::size_t column) const {
  const std::string& cell = text(column);
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
  // The whole cell must be used up: "12x" stops after 12 and is refused, like an empty text.
  if (error != std::errc() || end != cell.data() + cell.size())
    throw StoreError("a column expected to hold an integer holds something else");
  return value;
}

std::optional<std::int64_t> Row::maybe_integer(std::size_t column) const {
  if (is_null(column)) return std::nullopt;
  return integer(column);
}

}  // namespace store
