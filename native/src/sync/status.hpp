#pragma once
// The sync status record the page shows and the "sync-status" event carries,
// and `sync_status`, which reports it without contacting the server: a company
// that isn't open for changes here, or doesn't capture its changes (it isn't
// shared), is "off"; a shared one that no pass has reported on since it was
// opened is "waiting".
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "db/pool.hpp"
#include "lib/dispatch.hpp"

namespace syncing {

struct SyncStatus {
  bool shared = false;
  std::string state = "off";  // "off", "up_to_date", "waiting", "offline" or "error"
  std::int64_t waiting = 0;
  std::optional<std::int64_t> synced_at;
  std::optional<std::string> message;
  std::optional<std::string> role;
  std::optional<std::string> waiting_since;  // the oldest outbox row's stamp
};

// The record's JSON form, keys in the order the page reads them.
nlohmann::ordered_json write_sync_status(const SyncStatus& status);

// What a company file says of itself before any pass: "off" when its sync
// state can't be read or its capture is off, else "waiting" with the oldest
// unsent change's stamp.
SyncStatus status_before_any_pass(const db::Pool& pool);

// Command sync_status: never contacts the server.
lib::Result<nlohmann::ordered_json> sync_status(lib::App& app, const lib::Args& args);

}  // namespace syncing
