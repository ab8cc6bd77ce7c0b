#pragma once
#include <nlohmann/json.hpp>

#include "lib/dispatch.hpp"

namespace updates {

// The update that is installed and waits for a restart, or null.
lib::Result<nlohmann::ordered_json> installed_update(lib::App& app, const lib::Args& args);

}  // namespace updates
