/*
 * Forwards the page's requests to the account server after testing the path against a fixed route
 * list. server_request checks the route, loads the account, swaps a typed password for its login
 * key, adds the token and hands the rest to server_json. A 401 forgets the sign-in, a 2xx gives
 * the server's JSON, and other statuses become one sentence.
 */
#include "account/server_request.hpp"

#include <array>

#include "account/account_config.hpp"
#include "account/login_key.hpp"
#include "account/server.hpp"
#include "account/sign_in.hpp"

namespace account {

using json = nlohmann::ordered_json;

namespace {

// An exact rule must equal the whole route; any other matches as a prefix.
struct RouteRule {
  std::string_view text;
  bool exact;
};

// "/api/interest" stands here twice, exact and with a slash, so that its subroutes pass while
// "/api/interests" doesn't.
constexpr std::array<RouteRule, 8> kRoutes = {{
    {"/api/me", true},
    {"/api/me/two-factor", false},
    {"/api/bank/", false},
    {"/api/tax/calculate", true},
    {"/api/stripe/", false},
    {"/api/terms/accept", true},
    {"/api/interest", true},
    {"/api/interest/", false},
}};

// "/api/sync/{company}/people…" and "/api/sync/{company}/invitations…", but
// not the key hand-over ("…/key"), which only the back end itself may reach.
bool is_sync_people_route(std::string_view route) {
  // "/api/sync/ref-1/people/12" leaves "ref-1/people/12"; the first slash is at 5, and the segment
  // after it is "people". A slash at 0 means an empty company and is refused.
  constexpr std::string_view prefix = "/api/sync/";
  if (!route.starts_with(prefix)) return false;
  std::string_view rest = route.substr(prefix.size());
  const size_t slash = rest.find('/');
  if (slash == std::string_view::npos || slash == 0) return false;
  rest = rest.substr(slash + 1);
  const std::string_view segment = rest.substr(0, rest.find('/'));
  if (segment != "people" && segment != "invitations") return false;
  return !route.ends_with("/key");
}

bool passes_a_rule(std::string_view route) {
  for (const auto& rule : kRoutes)
    if (rule.exact ? route == rule.text : route.starts_with(rule.text)) return true;
  return is_sync_people_route(route);
}

// A typed password never leaves as typed: the top-level "password" text
// becomes the login key of the account file's e-mail.
void replace_password(app_state::AppState& app, const AccountConfig& config, json& body) {
  if (!body.is_object()) return;
  auto password = body.find("password");
  if (password == body.end() || !password->is_string()) return;
  *password = derive_login_key(app, config.email.value_or(""), password->get<std::string>());
}

}  // namespace

bool is_forwarded_route(std::string_view path) {
  // The query is cut off first, so "%" or "//" inside it does no harm to an allowed route.
  const std::string_view route = path.substr(0, path.find('?'));
  for (std::string_view bad : {"..", "%", "\\", "//"})
    if (route.find(bad) != std::string_view::npos) return false;
  return passes_a_rule(route);
}

lib::Result<json> server_request(app_state::AppState& app, const lib::Args& args) {
  const std::string method = args.text("method");
  const std::string path = args.text("path");
  // Checked before anything else: a refused route loads nothing and derives nothing.
  if (!is_forwarded_route(path)) return lib::fail(kNotAServerRouteText);

  const AccountConfig config = load_account_config(app);
  json body = args.json("body");
  replace_password(app, config, body);
  const auto token = sign_in_token(app, config);
  if (!token) return lib::fail(kSignInFirstText);

  // A null body is passed as no body at all, not as the JSON text "null".
  auto reply = server_json(app, config, method, path, token, body.is_null() ? nullptr : &body);
  if (!reply) return reply.failure();
  if (reply->status == 401) {
    forget_sign_in(app, config);
    return lib::fail(kSignedOutText);
  }
  if (reply->status >= 200 && reply->status <= 299) return std::move(reply->value);
  return lib::fail(server_error_text(reply->status, reply->value));
}

}  // namespace account
