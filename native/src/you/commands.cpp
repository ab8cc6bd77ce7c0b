#include "you/commands.hpp"

#include "lib/app.hpp"

namespace you {

lib::Result<nlohmann::ordered_json> is_first_launch(lib::App& app, const lib::Args&) {
  return nlohmann::ordered_json(app.first_launch.load());
}

lib::Result<nlohmann::ordered_json> finish_welcome(lib::App& app, const lib::Args&) {
  app.first_launch.store(false);
  return nlohmann::ordered_json(nullptr);
}

}  // namespace you
