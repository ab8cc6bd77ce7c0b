#include "you/commands.hpp"

#include "lib/app.hpp"

namespace you {

lib::Result<nlohmann::json> is_first_launch(lib::App& app, const lib::Args&) {
  return nlohmann::json(app.first_launch.load());
}

lib::Result<nlohmann::json> finish_welcome(lib::App& app, const lib::Args&) {
  app.first_launch.store(false);
  return nlohmann::json(nullptr);
}

}  // namespace you
