#pragma once
// The company opened at start-up: the one open last, else a usable recent
// company, else the default database "wendrosil.db" in the configuration
// folder (created by the open when missing).
#include <filesystem>

#include "app_state/open_company.hpp"
#include "lib/result.hpp"

namespace app_state {
class AppState;
}

namespace company {

inline constexpr const char* kDefaultDatabaseName = "wendrosil.db";

// The default database's path, or the resolver's failure text.
lib::Result<std::filesystem::path> default_database(const app_state::AppState& app);

// The last opened company when its file exists and the signed-in account may
// open it, else launch_fallback.
lib::Result<std::filesystem::path> company_at_launch(const app_state::AppState& app);

// The first recent company whose file exists and that the signed-in account
// may open, else the default database.
lib::Result<std::filesystem::path> launch_fallback(const app_state::AppState& app);

// Runs open_company on the task runtime and waits for it. Never call it from a
// task of that runtime.
lib::Result<app_state::OpenCompany> open_at_launch(app_state::AppState& app, const std::filesystem::path& path);

}  // namespace company
