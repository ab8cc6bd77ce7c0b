#pragma once
// The open company's pool as the SQL plugin's target: the page's select and
// execute run on a connection of the pool, inside the SQL fence (db/fence.hpp).
#include <memory>

#include "app_state/sql_plugin.hpp"
#include "db/pool.hpp"

namespace company {

std::shared_ptr<app_state::SqlTarget> pool_target(db::Pool pool);

}  // namespace company
