#pragma once
// Keeps the person's name in "you.json" and the company's user_name (which the
// audit log records as the author of each change) in step.
#include "db/pool.hpp"

namespace app_state {
class AppState;
}

namespace you {

// The name in "you.json" wins and is written into the company when it
// differs; without one, a non-blank company user_name is copied into
// "you.json". Never fails: database and file errors are dropped.
void sync_user_name(const app_state::AppState& app, const db::Pool& pool);

// Runs sync_user_name on the open company when it is open for changes; a
// read-only or view-only company, a backup being viewed and the copy shown
// while another computer holds the books are left as they are.
void update_company_user_name(const app_state::AppState& app);

}  // namespace you
