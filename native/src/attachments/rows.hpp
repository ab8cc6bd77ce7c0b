#pragma once
// The database side shared by the attachment commands: one statement on the
// open company's pool, and a row written with a fresh id.
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app_state/open_company.hpp"
#include "lib/result.hpp"

namespace attachments {

// The rows of one statement run on a pooled connection.
lib::Result<nlohmann::ordered_json> query(const app_state::OpenCompany& company, std::string_view sql,
                                          const nlohmann::ordered_json& values);

// Takes an id for `table` from new_id and inserts the row on the same
// connection; `values` follow the id in the INSERT's parameters.
lib::Result<std::int64_t> insert_with_new_id(const app_state::OpenCompany& company, std::string_view table,
                                             std::string_view insert_sql, nlohmann::ordered_json values);

// Opens the file a stored-name query finds, or `missing_text` when it finds
// no row or a NULL name.
lib::Result<nlohmann::ordered_json> open_stored(const app_state::OpenCompany& company, std::string_view sql,
                                                std::int64_t id, const char* missing_text);

// Deletes by id; null also when no row had that id.
lib::Result<nlohmann::ordered_json> delete_row(const app_state::OpenCompany& company, std::string_view sql, std::int64_t id);

}  // namespace attachments
