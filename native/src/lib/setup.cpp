#include "lib/setup.hpp"

#include <filesystem>

#include "inuse/inuse.hpp"
#include "lib/app.hpp"

namespace lib {

namespace {

bool entry_exists(const std::optional<std::filesystem::path>& folder, const char* name) {
  if (!folder) return false;
  std::error_code error;
  auto status = std::filesystem::symlink_status(*folder / name, error);
  return !error && std::filesystem::exists(status);
}

}  // namespace

bool decide_first_launch(const App& app) {
  return !entry_exists(app.folders.config, "company.json") && !entry_exists(app.folders.data, "you.json") &&
         !entry_exists(app.folders.data, "account.json");
}

Status setup_app(App& app) {
  app.first_launch.store(decide_first_launch(app));
  // Opening the launch company and the background loops come with the company
  // file store; until then the application starts with no company open.
  return {};
}

void release_at_exit(App& app) { inuse::release_in_use(app); }

}  // namespace lib
