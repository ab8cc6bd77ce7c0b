#pragma once
// Row ids from this computer's own range. Each computer of a shared company has
// a number n (0..8191) and owns the ids n × 2^40 + 1 … n × 2^40 + 2^40 − 1, so
// rows made on different computers never collide, and every id stays within
// the 53 bits a JSON number holds exactly.
#include <cstdint>
#include <string_view>

#include "db/connection.hpp"
#include "lib/result.hpp"

namespace syncing {

struct IdRange {
  std::int64_t first;
  std::int64_t last;
};

inline constexpr std::int64_t kIdsPerComputer = std::int64_t{1} << 40;

constexpr IdRange id_range(std::int64_t computer) {
  return {computer * kIdsPerComputer + 1, computer * kIdsPerComputer + kIdsPerComputer - 1};
}

// This computer's number among those sharing the company (0 when not shared).
lib::Result<std::int64_t> device_number(db::Connection& connection);

// The next id for a new row of `table`, on `executor`: an open write's
// connection (the id is then kept only if the write commits) or a plain pooled
// connection (the id is reserved at once). Only tables of the shared-table
// registry whose entry takes ids are accepted, so only registry names ever
// reach the SQL text.
lib::Result<std::int64_t> new_id(db::Connection& executor, std::string_view table);

// `count` (at least 1) new ids of `table` in one go, exactly those `count`
// calls of new_id in a row would give: consecutive, answered by the first.
lib::Result<std::int64_t> new_ids(db::Connection& executor, std::string_view table, std::int64_t count);

}  // namespace syncing
