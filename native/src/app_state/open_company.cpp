/*
 * Gives commands their own copy of the open company's record, or just its pool handle, and one
 * shared failure text when there is none.
 */
#include "app_state/open_company.hpp"

#include "app_state/app_state.hpp"

namespace app_state {

lib::Result<OpenCompany> company_snapshot(const AppState& app) {
  auto current = app.current_company.get();
  if (!current) return lib::fail(kNoCompanyOpenText);
  return std::move(*current);
}

lib::Result<db::Pool> company_pool(const AppState& app) {
  auto current = app.current_company.get();
  if (!current || !current->pool) return lib::fail(kNoCompanyOpenText);
  return *current->pool;
}

}  // namespace app_state
