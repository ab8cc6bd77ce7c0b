#pragma once
// The first-launch flag as the page sees it.
#include <nlohmann/json.hpp>

#include "lib/dispatch.hpp"

namespace you {

lib::Result<nlohmann::ordered_json> is_first_launch(lib::App& app, const lib::Args& args);
lib::Result<nlohmann::ordered_json> finish_welcome(lib::App& app, const lib::Args& args);

}  // namespace you
