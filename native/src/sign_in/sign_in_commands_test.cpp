/*
 * Runs the sign-in commands by name in a test app against a scripted account server, and compares
 * the answers with what the server received and with what the keyring, the account file and
 * "you.json" hold afterwards. The fixture points the app at its own server and registers one user;
 * the tests then sign in through a helper whose extra arguments can turn the sign-in into a
 * sign-up. Where a test needs a reply the server would not give by itself, it scripts one for that
 * route first. Steps within a test build on each other, so their order matters.
 */
#include "sign_in/sign_in_commands.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "account/login_key.hpp"
#include "account/server_request.hpp"
#include "account/sign_in.hpp"
#include "platform/keyring.hpp"
#include "testing/account_server.hpp"
#include "testing/keyring_session.hpp"
#include "testing/test_app.hpp"
#include "you/you.hpp"

namespace {

using json = nlohmann::ordered_json;
using testing_support::StandInAccountServer;
using testing_support::TestApp;

// Above the ten-character minimum, so it also passes when it is used for a sign-up, and made of
// plain letters and spaces, so JSON writes it unescaped and a plain text search of a body would
// find it.
const char* const kPassword = "correct horse battery";

// Signing in against a scripted stand-in of the account server, for what the
// real server never answers or never shows (the exact body it received),
// with the token in a real gnome-keyring on a private session bus. The real
// server's sign-in, sign-up, two-step and sign-out are in online_account_test.
class StandInSignIn : public ::testing::Test {
 protected:
  // The in-memory check stops a test from passing without the real keyring behind it. The server's
  // certificate file is handed to the app before the app is pointed at the server's address. A
  // failed assertion here keeps the test body from running.
  void SetUp() override {
    testing_support::use_keyring_session();
    ASSERT_FALSE(platform::keyring_is_in_memory());
    app->account_server_ca = server.ca_file().string();
    ASSERT_TRUE(account::use_account_server(*app, server.url()));
    server.add_user("ann@example.com", kPassword, "Ann Example");
  }
  // The account to forget is read from the configuration as the test left it, not as SetUp wrote
  // it, so a test that ends signed in doesn't leave its token to the next one.
  void TearDown() override { account::forget_sign_in(*app, account::load_account_config(*app)); }

  app_state::Answer call(const std::string& name, json args = json::object()) {
    return *testing_support::call_command(*app, name, std::move(args));
  }
  // The spaces around the address make each sign-in also check that it is trimmed. The extras are
  // merged last, so they win over the defaults; a "name" among them sends the request to the
  // register route.
  app_state::Answer sign_in(const std::string& password = kPassword, json extra = json::object()) {
    json args = {{"email", " ann@example.com "}, {"password", password}};
    args.update(extra);
    return call("account_sign_in", args);
  }
  // Reads the stored item itself and not the app's token cache. A failed read is reported as a
  // test failure, so that an empty result can't quietly pass for "no token stored".
  std::optional<std::string> keyring_token(const std::string& email) {
    const account::AccountConfig config{server.url(), email, std::nullopt};
    auto stored = platform::read_keyring_item(*account::sign_in_entry(*app, config));
    EXPECT_TRUE(stored) << stored.failure().message;
    return stored ? *stored : std::nullopt;
  }
  // The parsed bodies of the requests to one route, in the order they came. A request without a
  // body counts as a JSON null, since parsing an empty text would throw.
  std::vector<json> bodies(const std::string& route) {
    std::vector<json> found;
    for (const auto& request : server.requests())
      if (request.path == route) found.push_back(request.body.empty() ? json() : json::parse(request.body));
    return found;
  }

  // Declared before the app and therefore destroyed after it: the server is still there while the
  // app shuts down.
  StandInAccountServer server;
  TestApp app;
};

TEST_F(StandInSignIn, TheBodyCarriesTheLoginKeyTheTokenStaysInTheKeyringAndSignOutTellsTheServer) {
  auto answer = sign_in();
  ASSERT_TRUE(answer.ok) << answer.value;
  EXPECT_EQ(answer.value, (json{{"server_url", server.url()}, {"signed_in", true}, {"email", "ann@example.com"},
                                {"name", "Ann Example"}}));
  // The whole body is compared, so an unexpected field fails as well. The password goes out as the
  // login key, derived with the trimmed address, and what wasn't given is sent as null and not
  // left out.
  EXPECT_EQ(bodies("/api/auth/login"),
            (std::vector<json>{{{"email", "ann@example.com"},
                                {"password", account::login_key("ann@example.com", kPassword)},
                                {"name", nullptr},
                                {"invite_code", nullptr},
                                {"code", nullptr},
                                {"email_code", nullptr},
                                {"device_name", sign_in::kDeviceName}}}));
  EXPECT_EQ(keyring_token("ann@example.com"), "stand-in-token-1");
  // The token never reaches the account file.
  std::ifstream file(app.data_folder() / "account.json");
  const std::string text((std::istreambuf_iterator<char>(file)), {});
  EXPECT_EQ(text.find("stand-in-token"), std::string::npos);
  // A new name in "you.json" from the account.
  EXPECT_EQ(you::you_name(app->folders.data), "Ann Example");

  // Another identity in the cache: the next lookup reads the keyring again.
  account::cache_sign_in_token({server.url(), "someone@else.test", std::nullopt}, std::nullopt);
  // The cache now says "no token" for another address. If it were used without comparing the
  // address, this request would go out without Ann's token.
  auto forwarded = call("server_request", {{"method", "GET"}, {"path", "/api/stripe/status"}, {"body", nullptr}});
  ASSERT_TRUE(forwarded.ok) << forwarded.value;
  EXPECT_EQ(server.requests().back().authorization, "Bearer stand-in-token-1");

  // The logout request still carries the token, so it has to be sent before the token is removed
  // from the keyring.
  auto out = call("account_sign_out");
  ASSERT_TRUE(out.ok) << out.value;
  EXPECT_EQ(server.requests().back().path, "/api/auth/logout");
  EXPECT_EQ(server.requests().back().authorization, "Bearer stand-in-token-1");
  EXPECT_EQ(keyring_token("ann@example.com"), std::nullopt);
  const auto config = account::load_account_config(*app);
  // Signing out clears the person and keeps the chosen server.
  EXPECT_EQ(config.server_url, server.url());
  EXPECT_FALSE(config.email);
  EXPECT_EQ(call("account_status").value["signed_in"], false);

  // Signed out without a token: nothing is sent, the rest happens.
  const size_t sent = server.requests().size();
  ASSERT_TRUE(call("account_sign_out").ok);
  EXPECT_EQ(server.requests().size(), sent);
}

TEST_F(StandInSignIn, RefusalsAndSecondStepsBecomeOneSentenceAndStoreNothing) {
  struct Case {
    int status;
    const char* reply;
    std::string text;
  };
  // Two fields show how the text is built: with "email_code" and "code", "code" comes first in
  // byte order and gives the sentence, while "email_code" gives the prefix. With "code" and
  // "email" there is no prefix at all. A 200 reply can fail too: when it asks for the e-mailed
  // code, has no token, or has a token but no e-mail address.
  const Case cases[] = {
      {422, R"({"errors":{"password":["That email and password don't match."]}})", "That email and password don't match."},
      {422, R"({"errors":{"code":["Enter your code."]}})", "[code] Enter your code."},
            // The sentence is the first field's in byte order; the prefix is the code asked for.
      {422, R"({"errors":{"email_code":["Check your email."],"code":["Enter your code."]}})", "[email-code] Enter your code."},
      {422, R"({"errors":{"code":["Enter your code."],"email":["Unknown email."]}})", "Enter your code."},
      {200, R"({"verify_email":true,"message":"We sent you a code."})", "[email-code] We sent you a code."},
      {200, R"({"verify_email":true})", "[email-code] Enter the code we emailed you."},
      {200, R"({"user":{"email":"ann@example.com"}})", sign_in::kNoTokenText},
      {200, R"({"token":"t-1","user":{"name":"Ann"}})", account::kNotSignedInText},
  };
  for (const auto& test : cases) {
    server.answer("POST", "/api/auth/login", test.status, test.reply);
    auto answer = sign_in();
    EXPECT_FALSE(answer.ok) << test.reply;
    EXPECT_EQ(answer.value, test.text) << test.reply;
  }
  // One look after the loop covers all the cases, since nothing in the loop signs out or clears
  // what a case might have stored.
  EXPECT_FALSE(account::load_account_config(*app).email);
  EXPECT_EQ(keyring_token("ann@example.com"), std::nullopt);
}

TEST_F(StandInSignIn, AskingForTheTypedPasswordGetsNoRetryAndNeverThePassword) {
  // Both routes are tried because signing in and signing up send separate requests. The count of
  // one shows that the reply didn't set off a second attempt.
  for (const char* route : {"/api/auth/login", "/api/auth/register"}) {
    server.answer("POST", route, 422, R"({"errors":{"legacy_password":["Send it once more."]}})");
    json extra = std::string(route) == "/api/auth/register" ? json{{"name", "Bob"}} : json::object();
    EXPECT_EQ(sign_in(kPassword, extra).value, "Send it once more.") << route;
    EXPECT_EQ(bodies(route).size(), 1u) << route;
  }
  // Searches all requests, whatever their route, for the typed password and for the field that
  // would carry it.
  for (const auto& request : server.requests()) {
    EXPECT_EQ(request.body.find(kPassword), std::string::npos) << request.body;
    EXPECT_EQ(request.body.find("legacy_password"), std::string::npos) << request.body;
  }
}

TEST_F(StandInSignIn, SignUpChecksThePasswordLengthInCharactersAndSendsTheTerms) {
  // Nine characters, one of them two bytes long.
  EXPECT_EQ(sign_in("pässword1", {{"name", "Bob"}}).value, sign_in::kPasswordTooShortText);
  // "pässword1" is nine characters but ten bytes, so a count of bytes would have let it through.
  // The refusal comes before anything is sent.
  EXPECT_TRUE(server.requests().empty());

  // A name is stored beforehand, so the last check can tell whether the account's "Bob" overwrites
  // it.
  ASSERT_TRUE(you::write_you_settings(app->folders.data, {{"name", "Robert"}}));
  // Ten characters, exactly the minimum, which is accepted.
  json args = {{"email", "bob@example.com"}, {"password", "pässword12"}, {"name", "Bob"}, {"termsVersion", "2026-12-08"}};
  auto answer = call("account_sign_in", args);
  ASSERT_TRUE(answer.ok) << answer.value;
  EXPECT_EQ(answer.value["email"], "bob@example.com");
  const auto sign_ups = bodies("/api/auth/register");
  // Must hold before the first element is read below.
  ASSERT_EQ(sign_ups.size(), 1u);
  EXPECT_EQ(sign_ups[0]["accept_terms"], true);
  EXPECT_EQ(sign_ups[0]["terms_version"], "2026-12-08");
  EXPECT_EQ(sign_ups[0]["app_version"], app->config.version);
  // The name already in "you.json" stays.
  EXPECT_EQ(you::you_name(app->folders.data), "Robert");
}

}  // namespace
