#pragma once
// Keeps the person's name in "you.json" and the company's user_name (which the
// audit log records as the author of each change) in step.
#include "db/pool.hpp"

namespace lib {
class App;
}

namespace company {

// The name in "you.json" wins and is written into the company when it
// differs; without one, a non-blank company user_name is copied into
// "you.json". Never fails: database and file errors are dropped.
void sync_user_name(const lib::App& app, const db::Pool& pool);

}  // namespace company
