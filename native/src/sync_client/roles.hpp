#pragma once
// Who this user is in a shared company: the role from the server's company
// list (asked at most once a minute per company and account), the upkeep of
// the sealed copies of the company key, and the switch of the open company
// between writable and read-only when the role becomes or stops being View
// only.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app_state/open_company.hpp"
#include "cipher/keyed.hpp"
#include "lib/result.hpp"

namespace app_state {
class AppState;
}

namespace sync_client {

struct RoleLookup {
  std::optional<std::string> role;
  // The company's entry of a list fetched just now; none when the cache
  // answered or the list didn't hold the company.
  std::optional<nlohmann::ordered_json> entry;
};

lib::Result<RoleLookup> role_of_company(app_state::AppState& app, const std::string& company_ref);

// Forgets every role: at sign-in and sign-out, so no account ever sees the
// role another account had in the same company.
void clear_role_cache();

// Moves the sealed copies of the company key to the post-quantum seal: this
// account's own, and for an owner or admin, each member whose key this
// computer checked when it gave them the company key. Failures are printed
// to standard error only.
void upkeep_key_locks(app_state::AppState& app, const nlohmann::ordered_json& entry, const std::optional<std::string>& role,
                      const cipher::Key& sync_key, const std::string& company_ref);

// Keeps the role on the open company's record, for the commands that only an
// owner or an admin may run (company/protection_role.hpp).
void remember_role(app_state::AppState& app, const std::optional<std::string>& role, const app_state::OpenCompany& company);

// Reopens the open company query-only when the role became View only, or
// writable when it stopped being so. The company's view_only flag changes
// only together with its new pool, so a reopening that fails is tried again
// by the next pass. True when the company was reopened.
bool follow_view_only(app_state::AppState& app, const std::optional<std::string>& role, const app_state::OpenCompany& company);

}  // namespace sync_client
