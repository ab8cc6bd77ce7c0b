#pragma once
// The open company's pool as the SQL plugin's target: the page's select and
// execute run on a connection of the pool, inside the SQL fence (db/fence.hpp).
#include <memory>

#include "db/pool.hpp"
#include "shell/sql_plugin.hpp"

namespace company {

std::shared_ptr<shell::SqlTarget> pool_target(db::Pool pool);

}  // namespace company
