/*
 * Gives route tests their server and the sign-in steps they share. SetUp makes a TestServer for
 * the backend under test, and the helpers send requests through its client, read e-mailed codes
 * from it and compute authenticator codes from its clock. Failed steps are recorded with EXPECT,
 * which marks the test as failed but lets it run on.
 */
#include "testing/route_fixture.hpp"

#include "security/totp.hpp"

namespace server_testing {

using json = nlohmann::json;

// settings() is called here and not in a constructor, so a derived fixture's override takes
// effect.
void RouteTest::SetUp() { server_ = std::make_unique<TestServer>(GetParam(), settings()); }

Answer RouteTest::call(const std::string& method, const std::string& path, const json& body,
                       const std::string& token) const {
  return server_->client().call(method, path, body, token);
}

Answer RouteTest::get(const std::string& path, const std::string& token) const {
  return server_->client().call("GET", path, std::nullopt, token);
}

std::string RouteTest::sign_up(const std::string& email, const std::string& login_key, const std::string& name) {
  const Answer registered = call("POST", "/api/auth/register",
                                 {{"email", email}, {"password", login_key}, {"name", name}, {"accept_terms", true},
                                  {"terms_version", "2026-12-08"}, {"device_name", "Wendrosil for Linux"}});
  EXPECT_EQ(registered.status, 200) << registered.body;
  // The code is fetched after registering, when the server has sent it, and passed as an extra
  // login field.
  const Answer signed_in = login(email, login_key, {{"email_code", server_->newest_code(email)}});
  EXPECT_EQ(signed_in.status, 200) << signed_in.body;
  return signed_in.body.value("token", "");
}

Answer RouteTest::login(const std::string& email, const std::string& login_key, const json& more) const {
  json body = {{"email", email}, {"password", login_key}, {"device_name", "Wendrosil for Linux"}};
  // Fields in `more` are added, and replace the defaults where names match, so a test can send
  // another device_name.
  body.update(more);
  return call("POST", "/api/auth/login", body);
}

RouteTest::TwoStep RouteTest::turn_on_two_step(const std::string& token, const std::string& login_key) {
  const Answer started = call("POST", "/api/me/two-factor", {{"password", login_key}}, token);
  EXPECT_EQ(started.status, 200) << started.body;
  TwoStep two_step;
  two_step.secret = started.body["data"].value("secret", "");
  // This uses up the current step's code, so a sign-in right afterwards needs next_code.
  const Answer confirmed = call("POST", "/api/me/two-factor/confirm", {{"code", current_code(two_step.secret)}}, token);
  EXPECT_EQ(confirmed.status, 200) << confirmed.body;
  for (const auto& code : confirmed.body["data"]["recovery_codes"]) two_step.backup_codes.push_back(code);
  return two_step;
}

std::string RouteTest::current_code(const std::string& secret) const {
  // The time comes from the server's own clock, in seconds, so codes still match after a test has
  // advanced it. The secret must be valid base32, as the decoded value is used without a check.
  return security::totp_code(*security::from_base32(secret), security::totp_step(server_->now_ms() / 1000));
}

std::string RouteTest::next_code(const std::string& secret) {
  server_->advance(security::kTotpStepSeconds * 1000);
  return current_code(secret);
}

std::string error_text(const Answer& answer, const std::string& field) {
  // Each level is checked before it is read, so an answer without a body gives empty text:
  // {"errors": {"email": ["Taken"]}} gives "Taken" for "email" and "" for "name".
  if (!answer.body.is_object() || !answer.body.contains("errors")) return "";
  const auto& errors = answer.body["errors"];
  if (!errors.contains(field) || !errors[field].is_array() || errors[field].empty()) return "";
  return errors[field][0].get<std::string>();
}

}  // namespace server_testing
