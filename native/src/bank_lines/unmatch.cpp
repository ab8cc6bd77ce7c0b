/*
 * Puts a bank line back to 'new' and drops its transaction matches, together with the matched
 * lines that share a transaction with it. One write first collects the ids, then resets them one
 * by one, stopping at the first failure.
 */
#include "bank_lines/unmatch.hpp"

#include <cstdint>
#include <vector>

#include "app_state/app_state.hpp"
#include "db/sql.hpp"
#include "writes/write_path.hpp"

namespace bank_lines {

namespace {

using json = nlohmann::ordered_json;

// Every matched line that shares any transaction with this line, then the
// line itself when it isn't among them.
lib::Result<std::vector<std::int64_t>> lines_to_reset(writes::Write& write, std::int64_t line_id) {
  auto rows = db::select(write.connection(),
                         "SELECT DISTINCT b.id FROM bank_line_matches m1 "
                         "JOIN bank_line_matches m2 ON m2.transaction_id = m1.transaction_id "
                         "JOIN bank_lines b ON b.id = m2.bank_line_id AND b.status = 'matched' "
                         "WHERE m1.bank_line_id = $1",
                         json::array({line_id}));
  if (!rows) return rows.failure();
  std::vector<std::int64_t> ids;
  for (const auto& row : *rows) ids.push_back(row["id"].get<std::int64_t>());
  bool listed = false;
  for (auto id : ids) listed = listed || id == line_id;
  // An excluded line fails the query's status filter, so it is added here to be reset too.
  if (!listed) ids.push_back(line_id);
  return ids;
}

lib::Status reset(writes::Write& write, std::int64_t id) {
  const json params = json::array({id});
  // A line in any other status keeps its row as it is, yet its match rows still go below.
  if (auto done = db::execute(write.connection(),
                              "UPDATE bank_lines SET status = 'new', transaction_id = NULL "
                              "WHERE id = $1 AND status IN ('matched', 'excluded')",
                              params);
      !done)
    return done.failure();
  if (auto done = db::execute(write.connection(), "DELETE FROM bank_line_matches WHERE bank_line_id = $1", params); !done)
    return done.failure();
  return {};
}

}  // namespace

lib::Result<json> unmatch_bank_line(app_state::AppState& app, const lib::Args& args) {
  auto pool = writes::write_pool(app);
  if (!pool) return pool.failure();
  const std::int64_t line_id = args.integer("lineId");
  return writes::in_write(app.sync_wake, *pool, [&](writes::Write& write) -> lib::Result<json> {
    // The ids must be complete before the first reset, which deletes match rows this query joins
    // on.
    auto ids = lines_to_reset(write, line_id);
    if (!ids) return ids.failure();
    for (auto id : *ids)
      if (auto done = reset(write, id); !done) return done.failure();
    return json(nullptr);
  });
}

}  // namespace bank_lines
