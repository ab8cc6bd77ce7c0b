#pragma once
// Small helpers for the engine's SQL: a statement prepared on the open write
// with its parameters bound in order.
#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "db/statement.hpp"
#include "lib/result.hpp"
#include "writes/write_path.hpp"

namespace stock {

// Prepares `sql` on the write's connection and binds params[0] as 1, …
lib::Result<db::Statement> prepare_bound(writes::Write& write, std::string_view sql,
                                         const nlohmann::ordered_json& params = nullptr);

// Runs a statement that returns no rows.
lib::Status run_bound(writes::Write& write, std::string_view sql,
                      const nlohmann::ordered_json& params);

// An optional id as JSON: the number, or null.
inline nlohmann::ordered_json id_or_null(const std::optional<std::int64_t>& id) {
  return id ? nlohmann::ordered_json(*id) : nlohmann::ordered_json(nullptr);
}

}  // namespace stock
