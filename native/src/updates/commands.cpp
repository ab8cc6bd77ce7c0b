#include "updates/commands.hpp"

#include "lib/app.hpp"

namespace updates {

lib::Result<nlohmann::json> installed_update(lib::App& app, const lib::Args&) {
  auto info = app.update_state.get();
  return info ? to_json(*info) : nlohmann::json(nullptr);
}

}  // namespace updates
