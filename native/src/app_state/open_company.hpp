#pragma once
// The open company's application-wide state: the open company, a file handed
// over by the desktop (or a second launch) and not yet taken, and the "[locked] "
// text of a company that needs its key before it can open; and the accessors
// through which commands reach the open company.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "db/pool.hpp"
#include "lib/guarded.hpp"
#include "lib/result.hpp"

namespace app_state {

inline constexpr const char* kNoCompanyOpenText = "No company file is open.";

struct OpenCompany {
  std::string url;   // "sqlite:" followed by the file path: the SQL plugin's key
  std::string path;
  std::string name;
  std::optional<std::string> backup_path;
  std::optional<nlohmann::ordered_json> in_use_by;
  std::optional<db::Pool> pool;  // a handle: copies of the record share the pool
  bool read_only = false;
  bool view_only = false;
  // This user's role in a shared company ("owner", "admin", "bookkeeper",
  // "accountant", "view_only"), as the last sync pass learned it; none for a
  // company that isn't shared, or before the first pass.
  std::optional<std::string> role;
};

using CurrentCompany = lib::Guarded<OpenCompany>;
using OpenedFile = lib::Guarded<std::string>;
using LockedAtLaunch = lib::Guarded<std::string>;

class AppState;

// A copy of the open company's record (texts copied, pool shared), or
// "No company file is open.".
lib::Result<OpenCompany> company_snapshot(const AppState& app);

// The open company's pool, whatever its read_only/view_only, or
// "No company file is open.".
lib::Result<db::Pool> company_pool(const AppState& app);

}  // namespace app_state
