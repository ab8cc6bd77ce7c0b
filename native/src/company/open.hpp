#pragma once
// Making a company file the current company, and the accessors through which
// commands reach the open company.
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app_state/open_company.hpp"
#include "db/pool.hpp"
#include "lib/result.hpp"

namespace app_state {
class AppState;
}

namespace company {

// The cache folder that holds the copy of a file in use elsewhere while it is viewed.
inline constexpr const char* kInUseViewFolder = "in use view";

// Who shares a company file: the "sync_state" row 1's capture flag and account.
struct CaptureAccount {
  std::optional<std::string> account;
  bool shared = false;
};

// Reads {account, shared} from the file with a short-lived read-only pool;
// {none, false} when the file, its key, the connection, the query or the row is
// missing.
CaptureAccount read_capture_account(const std::filesystem::path& path);

// True when the signed-in online account may open a company with these values.
bool account_may_open(const app_state::AppState& app, const std::optional<std::string>& account, bool shared);

// Makes the file the current company (or, when another computer holds it and
// !force, a read-only in-use view of it). Answers a copy of the record now
// current, or the failure text; on failure the previous company stays current
// and keeps its in-use lock. Takes app.company_switch.
lib::Result<app_state::OpenCompany> open_company(app_state::AppState& app, const std::filesystem::path& path, bool force);

// Makes a prepared record current: swaps it in, takes the previous pool out of
// the SQL plugin (closing it when its url differs), registers the new pool and
// loads the company key. Answers a copy of the record. Takes app.company_switch.
app_state::OpenCompany make_current(app_state::AppState& app, app_state::OpenCompany record);

// Empties the current company: unregisters and closes its pool. Nothing
// happens when none is open. Takes app.company_switch.
void close_current_company(app_state::AppState& app);

// The record as the page sees it: url, path, name, read_only, backup_path,
// in_use_by, view_only (in that order; no pool).
nlohmann::ordered_json company_info(const app_state::OpenCompany& record);

}  // namespace company
