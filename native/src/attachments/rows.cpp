/*
 * Runs single statements for the attachment commands, each on a connection leased from the
 * company's pool for the length of one call. Failures to get a lease or run the statement are
 * handed back unchanged. Opening a file builds on the plain query, so that lease has ended before
 * the file itself is opened.
 */
#include "attachments/rows.hpp"

#include "attachments/folder.hpp"
#include "db/sql.hpp"
#include "sync/ids.hpp"

namespace attachments {

using json = nlohmann::ordered_json;

lib::Result<json> query(const app_state::OpenCompany& company, std::string_view sql, const json& values) {
  auto lease = company.pool->acquire();
  if (!lease) return lease.failure();
  return db::select(lease->connection(), sql, values);
}

lib::Result<std::int64_t> insert_with_new_id(const app_state::OpenCompany& company, std::string_view table,
                                             std::string_view insert_sql, json values) {
  auto lease = company.pool->acquire();
  if (!lease) return lease.failure();
  auto id = syncing::new_id(lease->connection(), table);
  if (!id) return id.failure();
  // The id becomes the first parameter: [7, "a.pdf"] turns into [id, 7, "a.pdf"], so the INSERT
  // must name its id column first.
  values.insert(values.begin(), *id);
  if (auto inserted = db::execute(lease->connection(), insert_sql, values); !inserted) return inserted.failure();
  return *id;
}

lib::Result<json> open_stored(const app_state::OpenCompany& company, std::string_view sql, std::int64_t id,
                              const char* missing_text) {
  auto rows = query(company, sql, json::array({id}));
  if (!rows) return rows.failure();
  // Takes the first column whatever it is called, so the SELECT must put the stored name first.
  // The empty check has to come first, since front() needs a row.
  if (rows->empty() || !rows->front().begin()->is_string()) return lib::fail(missing_text);
  if (auto opened = open_stored_attachment(company.path, rows->front().begin()->get<std::string>()); !opened)
    return opened.failure();
  return json(nullptr);
}

lib::Result<json> delete_row(const app_state::OpenCompany& company, std::string_view sql, std::int64_t id) {
  auto lease = company.pool->acquire();
  if (!lease) return lease.failure();
  if (auto deleted = db::execute(lease->connection(), sql, json::array({id})); !deleted) return deleted.failure();
  return json(nullptr);
}

}  // namespace attachments
