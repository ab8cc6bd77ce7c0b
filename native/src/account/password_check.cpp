#include "account/password_check.hpp"

#include "account/account_config.hpp"
#include "account/login_key.hpp"
#include "account/server.hpp"
#include "account/server_request.hpp"
#include "app_state/app_state.hpp"

namespace account {

using json = nlohmann::ordered_json;

namespace {

// The check names itself, so the server's list of sign-ins never shows it
// as a computer.
json password_check_body(app_state::AppState& app, const std::string& email, std::string_view password) {
  const std::string product = app.config.product_name.empty() ? "Wendrosil" : app.config.product_name;
  return {{"email", email}, {"password", derive_login_key(app, email, password)}, {"device_name", product + " key check"}};
}

// The check must not leave a session behind on the server.
void end_session_of(app_state::AppState& app, const AccountConfig& config, const json& reply) {
  if (!reply.is_object()) return;
  auto token = reply.find("token");
  if (token == reply.end() || !token->is_string()) return;
  (void)server_json(app, config, "POST", "/api/auth/logout", token->get<std::string>(), nullptr);
}

}  // namespace

lib::Result<std::string> check_account_password(app_state::AppState& app, std::string_view password) {
  const AccountConfig config = load_account_config(app);
  if (!config.email) return lib::fail(kSignInFirstText);
  const json body = password_check_body(app, *config.email, password);
  auto reply = server_json(app, config, "POST", "/api/auth/login", std::nullopt, &body);
  if (!reply) return reply.failure();
  // A reply asking for the password as typed (to move the account off an
  // older login scheme) is a refusal like any other: with the typed password
  // the server could open the account's key pair, which is locked with it.
  if (is_success_status(reply->status)) {
    end_session_of(app, config, reply->value);
    return *config.email;
  }
  if (asks_for_code(reply->value)) return *config.email;
  return lib::fail(kNotTheAccountPasswordText);
}

}  // namespace account
