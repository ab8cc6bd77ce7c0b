/*
 * Answers the program's update commands from the shared app state, ignoring their arguments; null
 * stands for "nothing to report", and a failed check or restart is passed on as the command's own
 * failure.
 */
#include "updates/commands.hpp"

#include "app_state/app_state.hpp"
#include "updates/check.hpp"

namespace updates {

lib::Result<nlohmann::ordered_json> check_for_update(app_state::AppState& app, const lib::Args&) {
  // A build that isn't a release stops here, before any update settings are put together.
  if (!app.config.is_release_build()) return lib::fail(kNotUpdatingText);
  auto answer = check_for_update_with(app, updater_settings(app));
  if (!answer) return answer.failure();
  return nlohmann::ordered_json(*answer);
}

lib::Result<nlohmann::ordered_json> installed_update(app_state::AppState& app, const lib::Args&) {
  auto info = app.update_state.get();
  return info ? app_state::write_update_info(*info) : nlohmann::ordered_json(nullptr);
}

lib::Result<nlohmann::ordered_json> restart_for_update(app_state::AppState& app, const lib::Args&) {
  if (auto restarted = restart_into(app, running_executable()); !restarted) return restarted.failure();
  return nlohmann::ordered_json(nullptr);
}

}  // namespace updates
