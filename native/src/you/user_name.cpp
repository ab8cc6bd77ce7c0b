#include "you/user_name.hpp"

#include <string>

#include "app_state/app_state.hpp"
#include "lib/text.hpp"
#include "you/you.hpp"

namespace you {

namespace {

// Writes the name only when it differs, so an equal name leaves no audit row
// and nothing for the other computers.
void write_name_into_company(db::Connection& connection, const std::string& name) {
  auto update = connection.prepare("UPDATE company SET user_name = ?1 WHERE id = 1 AND user_name IS NOT ?1");
  if (update && update->bind_text(1, name)) (void)update->run();
}

// A person without a name takes the one this company records, when it has one.
void fill_name_from_company(const app_state::AppState& app, db::Connection& connection) {
  auto stored = connection.query_value("SELECT user_name FROM company WHERE id = 1");
  if (!stored || !stored->is_string()) return;
  const std::string name(lib::trim_white_space(stored->get<std::string>()));
  if (name.empty()) return;
  (void)change_you_settings(app.folders.data, [&](nlohmann::ordered_json& settings) {
    // Another writer may have given a name since it was read: that one wins.
    if (auto current = settings.find("name"); current == settings.end() || !current->is_string())
      settings["name"] = name;
  });
}

}  // namespace

void sync_user_name(const app_state::AppState& app, const db::Pool& pool) {
  auto lease = pool.acquire();
  if (!lease) return;
  if (auto name = you_name(app.folders.data)) write_name_into_company(**lease, *name);
  else fill_name_from_company(app, **lease);
}

void update_company_user_name(const app_state::AppState& app) {
  const auto open = app.current_company.get();
  if (!open || !open->pool) return;
  if (open->read_only || open->view_only || open->backup_path || open->in_use_by) return;
  sync_user_name(app, *open->pool);
}

}  // namespace you
