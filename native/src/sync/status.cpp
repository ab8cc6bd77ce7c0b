#include "sync/status.hpp"

#include "company/open.hpp"

namespace syncing {

using json = nlohmann::ordered_json;

namespace {

template <typename T>
json or_null(const std::optional<T>& value) {
  return value ? json(*value) : json(nullptr);
}

// One text or integer column of a one-row query; none when the query fails or
// answers NULL.
std::optional<json> single_value(db::Lease& lease, std::string_view sql) {
  auto value = lease->query_value(sql);
  if (!value || value->is_null()) return std::nullopt;
  return *value;
}

}  // namespace

json write_sync_status(const SyncStatus& status) {
  return json{{"shared", status.shared},           {"state", status.state},
              {"waiting", status.waiting},         {"synced_at", or_null(status.synced_at)},
              {"message", or_null(status.message)}, {"role", or_null(status.role)},
              {"waiting_since", or_null(status.waiting_since)}};
}

SyncStatus status_before_any_pass(const db::Pool& pool) {
  auto lease = pool.acquire();
  if (!lease) return {};
  auto capture = single_value(*lease, "SELECT capture FROM sync_state WHERE id = 1");
  if (!capture || !capture->is_number_integer() || capture->get<std::int64_t>() != 1) return {};
  SyncStatus status{.shared = true, .state = "waiting"};
  if (auto oldest = single_value(*lease, "SELECT MIN(stamp) FROM sync_outbox"); oldest && oldest->is_string())
    status.waiting_since = oldest->get<std::string>();
  return status;
}

lib::Result<json> sync_status(lib::App& app, const lib::Args&) {
  // A company opened read-only (a backup, a copy in use elsewhere) takes no
  // part in sync here.
  auto company = company::company_snapshot(app);
  if (!company || !company->pool || company->read_only) return write_sync_status({});
  return write_sync_status(status_before_any_pass(*company->pool));
}

}  // namespace syncing
