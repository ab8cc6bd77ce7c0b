#pragma once
// The five small commands the dispatcher carries out itself.
#include <nlohmann/json.hpp>

#include "lib/dispatch.hpp"

namespace lib {

Result<nlohmann::ordered_json> file_size(App& app, const Args& args);
Result<nlohmann::ordered_json> sync_soon(App& app, const Args& args);
Result<nlohmann::ordered_json> you_settings(App& app, const Args& args);
Result<nlohmann::ordered_json> account_key_fingerprint(App& app, const Args& args);
Result<nlohmann::ordered_json> account_key_post_quantum(App& app, const Args& args);

}  // namespace lib
