#pragma once
// server_request: the page's only road to the account server. The page never
// holds the sign-in token: it names a method, a path on a fixed list of routes
// and a JSON body, and the back end adds the token and answers the server's
// JSON, or one sentence when the server refuses.
#include <string_view>

#include <nlohmann/json.hpp>

#include "app_state/command.hpp"

namespace account {

inline constexpr const char* kNotAServerRouteText = "Not a server route the app uses.";

// The route of a path is the part before its first "?". It is allowed when it
// holds none of "..", "%", "\" and "//" and passes one rule of the route list.
bool is_forwarded_route(std::string_view path);

lib::Result<nlohmann::ordered_json> server_request(app_state::AppState& app, const lib::Args& args);

}  // namespace account
