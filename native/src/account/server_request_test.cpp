/*
 * Checks the route list, the error sentence, the sequence parser and the login key directly, then
 * the whole server_request command. For the command, the fixture writes an account file that names
 * a scripted HTTPS server, and requests enter through call_command as the page would send them.
 * Tests sign in by putting a token in the cache, then compare the answer with what the server
 * recorded. A test that doesn't call sign_in starts without a token for its account.
 */
#include "account/server_request.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "account/login_key.hpp"
#include "account/server.hpp"
#include "account/sign_in.hpp"
#include "testing/account_server.hpp"
#include "testing/test_app.hpp"

namespace {

using json = nlohmann::ordered_json;
using testing_support::RecordedRequest;
using testing_support::StandInAccountServer;
using testing_support::TestApp;

// The near misses matter most: "/api/mex" and "/api/me/" must not slip through the exact
// "/api/me", and "people/key" matches the people route but falls to its "/key" ending. The allowed
// path with "..%2F//" has those characters only after the "?", where they aren't checked.
TEST(ServerRoutes, OnlyListedRoutesAreForwarded) {
  for (const char* allowed :
       {"/api/me", "/api/me/two-factor", "/api/me/two-factor/confirm", "/api/tax/calculate",
        "/api/tax/calculate?state=TX&x=..%2F//", "/api/stripe/status?company_ref=abc", "/api/stripe/claims/done",
        "/api/bank/connections/7/sync", "/api/terms/accept", "/api/interest", "/api/interest/bank-feeds",
        "/api/sync/ref-1/people", "/api/sync/ref-1/people/12", "/api/sync/ref-1/invitations",
        "/api/sync/ref-1/invitations/9/resend"})
    EXPECT_TRUE(account::is_forwarded_route(allowed)) << allowed;
  for (const char* refused :
       {"/api/me/", "/api/mex", "/api/tax/calculate/more", "/api/tax", "/api/bank/../auth/login",
        "/api/bank/%2e%2e/x", "/api/stripe//status", "/api/stripe\\status", "/api/auth/login", "/api/sync/ref-1/key",
        "/api/sync/ref-1/people/key", "/api/sync/ref-1/changes", "/api/sync/ref-1", "/api/sync//people",
        "/api/feedback", "api/me", ""})
    EXPECT_FALSE(account::is_forwarded_route(refused)) << refused;
}

// In the first case "email" comes second in the reply but first in byte order. The second shows
// that an empty text in the list still beats the message. In the third the field holds a bare
// string instead of a list, so the message is used; with a 500 even that is passed over.
TEST(ServerErrorText, NamesTheFirstFieldsErrorThenTheMessageThenTheStatus) {
  struct Case {
    long status;
    const char* reply;
    std::string text;
  };
  const std::string generic422 = "The Wendrosil server had a problem (422). Try again in a minute.";
  const Case cases[] = {
      {422, R"({"errors": {"password": ["is too short"], "email": ["is taken", "x"]}})", "is taken"},
      {422, R"({"errors": {"email": [""]}, "message": "m"})", ""},
      {422, R"({"errors": {"email": "is taken"}, "message": "Check the form."})", "Check the form."},
      {500, R"({"errors": {"email": "is taken"}, "message": "Check the form."})",
       "The Wendrosil server had a problem (500). Try again in a minute."},
      {422, R"({"errors": {}, "message": ""})", generic422},
      {422, "null", generic422},
      {403, R"({"message": "Not allowed."})", "Not allowed."},
  };
  for (const auto& test : cases)
    EXPECT_EQ(account::server_error_text(test.status, json::parse(test.reply)), test.text) << test.reply;
}

// The two long numbers sit on either side of the 64-bit limit: the first is the largest value, the
// next one overflows. The last case starts with bytes outside ASCII and is refused although a
// digit follows.
TEST(SequenceNumber, ReadsASignedDecimalAndNothingElse) {
  const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
      {"+7", 7}, {"-3", -3}, {"42", 42}, {"-", std::nullopt}, {"+", std::nullopt}, {"7a", std::nullopt},
      {"", std::nullopt}, {"+-3", std::nullopt}, {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", std::nullopt}, {"1 2", std::nullopt}, {"\xc3\xa9" "7", std::nullopt}};
  for (const auto& [text, number] : cases) EXPECT_EQ(account::sequence_number(text), number) << text;
}

TEST(LoginKey, DependsOnTheNormalisedEmailAndThePasswordAsTyped) {
  const std::string key = account::login_key("ann@example.com", "correct horse");
  // 44 characters with exactly one "=" is Base64 for 32 bytes: ten full groups of three make 40
  // characters, and the two bytes left make three more and the padding.
  EXPECT_EQ(key.size(), 44u);
  EXPECT_EQ(key.back(), '=');
  EXPECT_NE(key.end()[-2], '=');
  EXPECT_EQ(account::login_key("  ANN@Example.com\t", "correct horse"), key);
  // Only the e-mail is trimmed; a leading space in the password counts and gives another key.
  EXPECT_NE(account::login_key("ann@example.com", " correct horse"), key);
  EXPECT_EQ(account::normalized_email(" ÉMILE@Example.COM "), "émile@example.com");
  // Full lower-case mapping, the same under any locale.
  EXPECT_EQ(account::normalized_email("\u00a0İSTANBUL@Example.com\u3000"), "i\u0307stanbul@example.com");
}

// The forwarder against a scripted stand-in of the account server on
// loopback, for what the real server never answers (a 204, plain text, a 500)
// or never shows (the exact request it received). The forwarder against the
// real server is in online_account_test.
class StandInServerRequest : public ::testing::Test {
 protected:
  // The address is known only once the server member exists, so the account file is written here,
  // ahead of any sign_in.
  void SetUp() override {
    app->account_server_ca = server.ca_file().string();
    write_account(server.url(), "ann@example.com");
  }
  // Forgets the sign-in of whichever account the file names at the end of the test. The token was
  // cached by account, without reference to this TestApp.
  void TearDown() override { account::forget_sign_in(*app, account::load_account_config(*app)); }

  void write_account(const std::string& url, const std::optional<std::string>& email) {
    json file = {{"server_url", url}, {"email", email ? json(*email) : json(nullptr)}, {"name", nullptr}};
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // app reads it.
    std::ofstream(app.data_folder() / "account.json") << file.dump();
  }
  void sign_in(const std::string& token = "token-123") {
    // The token is cached for the account named in the file at this moment; rewriting the file
    // afterwards leaves the token with the earlier one.
    account::cache_sign_in_token(account::load_account_config(*app), token);
  }
  app_state::Answer request(const std::string& method, const std::string& path, json body = nullptr) {
    return *testing_support::call_command(*app, "server_request",
                                          {{"method", method}, {"path", path}, {"body", std::move(body)}},
                                          app_state::Origin::Page);
  }

  StandInAccountServer server;
  TestApp app;
};

TEST_F(StandInServerRequest, ForwardsTheRequestWithTheTokenAndAnswersTheServersJson) {
  sign_in();
  const json body = {{"company", {{"ref", "r-1"}, {"name", "Acme"}}},
                     {"date", "2025-05-14"},
                     {"origin", {{"state", "VA"}}},
                     {"destination", {{"state", "TX"}}},
                     {"lines", {{{"index", 0}, {"amount_cents", 1999}, {"tic", 0}}, {{"index", 2}, {"amount_cents", 500}, {"tic", 0}}}}};
  auto answer = request("POST", "/api/tax/calculate", body);
  ASSERT_TRUE(answer.ok) << answer.value;
  EXPECT_EQ(answer.value, (json{{"state", "TX"},
                                {"lines", {{{"index", 0}, {"rate_ppm", 82500}}, {{"index", 2}, {"rate_ppm", 82500}}}}}));

  auto status = request("GET", "/api/stripe/status?company_ref=r-1");
  ASSERT_TRUE(status.ok) << status.value;
  EXPECT_EQ(status.value["connected"], true);

  const auto seen = server.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].path, "/api/tax/calculate");
  EXPECT_EQ(seen[0].authorization, "Bearer token-123");
  EXPECT_EQ(seen[0].content_type, "application/json");
  // Compared as parsed values, so spacing doesn't matter, but ordered_json does compare the order
  // of the fields.
  EXPECT_EQ(json::parse(seen[0].body), body);
  EXPECT_EQ(seen[1].method, "GET");
  EXPECT_EQ(seen[1].path, "/api/stripe/status?company_ref=r-1");
  EXPECT_EQ(seen[1].body, "");
}

TEST_F(StandInServerRequest, RefusedRoutesAndSignedOutRequestsNeverReachTheServer) {
  // The test isn't signed in yet, so getting the route sentence here shows that the route is
  // checked before the token.
  auto refused = request("POST", "/api/auth/login", {{"email", "ann@example.com"}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.value, account::kNotAServerRouteText);

  auto signed_out = request("POST", "/api/tax/calculate", json::object());
  EXPECT_FALSE(signed_out.ok);
  EXPECT_EQ(signed_out.value, account::kSignInFirstText);

  // A token kept for another server is not this account's.
  sign_in();
  write_account("https://other.test", "ann@example.com");
  EXPECT_EQ(request("GET", "/api/stripe/status").value, account::kSignInFirstText);
  // Covers all three requests above: the refused route, the missing token and the token of another
  // server.
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(StandInServerRequest, RepliesBecomeValuesOrOneSentence) {
  sign_in();
  struct Case {
    int status;
    const char* body;
    bool ok;
    json value;
  };
  // An empty 204 and a plain-text 200 both succeed with null, since a body that isn't JSON is no
  // error. The message sent with the 500 is dropped for the general sentence.
  const Case cases[] = {
      {204, "", true, nullptr},
      {200, "plain text, not JSON", true, nullptr},
      {201, R"({"links": []})", true, json{{"links", json::array()}}},
      {422, R"({"errors": {"links": ["are too many"]}})", false, "are too many"},
      {500, R"({"message": "boom"})", false, "The Wendrosil server had a problem (500). Try again in a minute."},
  };
  for (const auto& test : cases) {
    // Scripts the same route anew in each round, so every request meets its own case.
    server.answer("PUT", "/api/stripe/links", test.status, test.body);
    auto answer = request("PUT", "/api/stripe/links", {{"links", json::array()}});
    EXPECT_EQ(answer.ok, test.ok) << test.status << " " << test.body;
    EXPECT_EQ(answer.value, test.value) << test.status << " " << test.body;
  }
}

TEST_F(StandInServerRequest, ATypedPasswordTravelsAsTheLoginKey) {
  sign_in();
  server.answer("DELETE", "/api/me", 200, "{}");
  // Holds a "password" at the top and another inside "reason"; only the top one may become a login
  // key.
  ASSERT_TRUE(request("DELETE", "/api/me", {{"password", "s3cret pw"}, {"reason", {{"password", "nested"}}}}).ok);
  ASSERT_TRUE(request("DELETE", "/api/me", {{"password", 1234}}).ok);
  const auto seen = server.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(json::parse(seen[0].body),
            (json{{"password", account::login_key("ann@example.com", "s3cret pw")}, {"reason", {{"password", "nested"}}}}));
  // A number isn't a typed password, so it arrives unchanged.
  EXPECT_EQ(json::parse(seen[1].body), (json{{"password", 1234}}));
}

}  // namespace
