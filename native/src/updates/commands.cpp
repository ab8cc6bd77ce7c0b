#include "updates/commands.hpp"

#include "lib/app.hpp"

namespace updates {

lib::Result<nlohmann::ordered_json> installed_update(lib::App& app, const lib::Args&) {
  auto info = app.update_state.get();
  return info ? to_json(*info) : nlohmann::ordered_json(nullptr);
}

}  // namespace updates
