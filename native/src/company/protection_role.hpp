#pragma once
// Who may change how a company file is protected on this computer: anyone in
// a company that isn't shared, and in a shared company its owner or an admin.
// The role is the one the last sync pass learned; the View only flag also
// holds before any pass (the file was opened query-only for it).
#include "app_state/open_company.hpp"
#include "lib/result.hpp"

namespace company {

inline constexpr const char* kOwnerOrAdminText =
    "Only the owner or an admin can change how this company file is protected.";

inline lib::Status may_change_protection(const app_state::OpenCompany& record) {
  if (record.view_only) return lib::fail(kOwnerOrAdminText);
  if (record.role && *record.role != "owner" && *record.role != "admin") return lib::fail(kOwnerOrAdminText);
  return {};
}

}  // namespace company
