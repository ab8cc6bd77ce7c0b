#include "sign_in/password_commands.hpp"

#include <gtest/gtest.h>

#include "account/login_key.hpp"
#include "account/server.hpp"
#include "account/sign_in.hpp"
#include "keys/account_key.hpp"
#include "platform/keyring.hpp"
#include "testing/account_server.hpp"
#include "testing/keyring_session.hpp"
#include "testing/test_app.hpp"

namespace password_commands_checks {

using json = nlohmann::ordered_json;

const char* const kEmail = "ann@example.com";
const char* const kPassword = "correct horse battery";
const char* const kNewPassword = "a brand new password";

// What the password commands send, seen by a scripted stand-in of the
// account server (the real server's answers are in online_account_test).
class StandInPasswordCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::use_keyring_session();
    app->account_server_ca = server.ca_file().string();
    ASSERT_TRUE(account::use_account_server(*app, server.url()));
    server.add_user(kEmail, kPassword, "Ann");
    auto signed_in = call("account_sign_in", {{"email", kEmail}, {"password", kPassword}});
    ASSERT_TRUE(signed_in.ok) << signed_in.value;
    server.answer("POST", "/api/me/password", 200, "{}");
  }
  // Signing out also deletes the account key from the keyring, so the next test doesn't find this
  // one's pair.
  void TearDown() override { call("account_sign_out"); }

  app_state::Answer call(const std::string& name, json args = json::object()) {
    return *testing_support::call_command(*app, name, std::move(args));
  }
  app_state::Answer change_password() {
    return call("account_change_password",
                {{"currentPassword", kPassword}, {"password", kNewPassword}, {"code", nullptr}});
  }
  // Copies the matching requests in the order the server lists them, which lets tests take the
  // latest with back().
  std::vector<testing_support::RecordedRequest> requests_to(const std::string& method, const std::string& path) {
    std::vector<testing_support::RecordedRequest> found;
    for (const auto& request : server.requests())
      if (request.method == method && request.path == path) found.push_back(request);
    return found;
  }
  // The parsed object keeps the order of the text, so comparing this list checks the order of the
  // keys as well as their names.
  std::vector<std::string> keys_of(const std::string& body) {
    std::vector<std::string> keys;
    const json parsed = json::parse(body);
    for (const auto& [key, value] : parsed.items()) keys.push_back(key);
    return keys;
  }

  // Declared before the app so that it is destroyed after it and outlives whatever the app still
  // does on its way out.
  testing_support::StandInAccountServer server;
  testing_support::TestApp app;
};

TEST_F(StandInPasswordCommands, AChangeRelocksThisComputersPairWithTheNewPasswordWithoutAskingTheServer) {
  // The sign-in in SetUp may have read the keys already, so the test asks for no further read and
  // not for none at all.
  const size_t key_reads = requests_to("GET", "/api/me/keys").size();
  auto changed = change_password();
  ASSERT_TRUE(changed.ok) << changed.value;
  EXPECT_EQ(requests_to("GET", "/api/me/keys").size(), key_reads);
  const auto sent = requests_to("POST", "/api/me/password");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(keys_of(sent[0].body), (std::vector<std::string>{"current_password", "password", "code",
                                                             "private_key_locked", "private_key_salt",
                                                             "pq_private_key_locked"}));
  const json body = json::parse(sent[0].body);
  EXPECT_EQ(body["current_password"], account::login_key(kEmail, kPassword));
  EXPECT_EQ(body["password"], account::login_key(kEmail, kNewPassword));
  // Neither typed password may appear anywhere in the raw body, whatever key it might sit under.
  EXPECT_EQ(sent[0].body.find(kNewPassword), std::string::npos);
  EXPECT_EQ(sent[0].body.find(kPassword), std::string::npos);
}

TEST_F(StandInPasswordCommands, AComputerWithoutAPairAndAServerWithoutKeysGetsOneAfterTheChange) {
  // Takes away both places a change looks for a pair: the keyring entry here and, on the next
  // line, the server's keys. The request then carries no locked keys, and the set-up after the
  // change has to make a new pair.
  ASSERT_TRUE(platform::delete_keyring_item(*keys::account_key_entry(*app, account::load_account_config(*app))));
  server.set_user_keys(kEmail, json::object());
  // The stand-in takes the new password at once (its change route is scripted).
  server.add_user(kEmail, kNewPassword, "Ann");
  const size_t uploads = requests_to("PUT", "/api/me/keys").size();
  auto changed = change_password();
  ASSERT_TRUE(changed.ok) << changed.value;
  const auto sent = requests_to("POST", "/api/me/password");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(keys_of(sent[0].body), (std::vector<std::string>{"current_password", "password", "code"}));
  // The quiet set-up with the new password made and uploaded a pair.
  EXPECT_EQ(requests_to("PUT", "/api/me/keys").size(), uploads + 1);
  // The upload comes after the change, so it must prove itself with the new password's login key.
  EXPECT_EQ(json::parse(requests_to("PUT", "/api/me/keys").back().body)["password"],
            account::login_key(kEmail, kNewPassword));
  EXPECT_TRUE(keys::load_account_key(*app, account::load_account_config(*app)));
}

TEST_F(StandInPasswordCommands, RefusalsOfAChange) {
  // The same reply to a reset would come back as "[code] Enter your code.", because a reset ends
  // in complete_sign_in and a change doesn't.
  server.answer("POST", "/api/me/password", 422, R"({"errors":{"code":["Enter your code."]}})");
  EXPECT_EQ(change_password().value, "Enter your code.") << "no prefix on a change";
  // The 401 makes the command drop the stored token. The third call therefore gets a different
  // text although the scripted reply is the same: it stops before sending anything.
  server.answer("POST", "/api/me/password", 401, R"({"message":"Sign in again."})");
  EXPECT_EQ(change_password().value, account::kSignedOutText);
  EXPECT_FALSE(account::sign_in_token(*app, account::load_account_config(*app)));
  EXPECT_EQ(change_password().value, account::kSignInFirstText);
}

TEST_F(StandInPasswordCommands, AForgottenPasswordAnswersTheServersMessageOrTheDefault) {
  // The middle case has an empty message, which is still a string and so is handed on as it is;
  // the default appears for {}, where the key is missing.
  for (auto [reply, text] : {std::pair{R"({"message":"Look in your inbox."})", "Look in your inbox."},
                             std::pair{R"({"message":""})", ""},
                             std::pair{"{}", sign_in::kCodeSentText}}) {
    server.answer("POST", "/api/auth/forgot-password", 200, reply);
    EXPECT_EQ(call("account_forgot_password", {{"email", " ann@example.com "}}).value, text) << reply;
  }
  // The address was typed with a blank on each side and must arrive without them.
  EXPECT_EQ(json::parse(requests_to("POST", "/api/auth/forgot-password").back().body), (json{{"email", kEmail}}));
  server.answer("POST", "/api/auth/forgot-password", 422, R"({"errors":{"email":["Enter a valid email address."]}})");
  EXPECT_EQ(call("account_forgot_password", {{"email", "x"}}).value, "Enter a valid email address.");
}

TEST_F(StandInPasswordCommands, AResetSendsTheTrimmedCodeAndTheLoginKeyAndPrefixesTheCodeItAsksFor) {
  // An error on "code" with none on "email" is what earns the "[code] " prefix.
  server.answer("POST", "/api/auth/reset-password", 422, R"({"errors":{"code":["Enter your code."]}})");
  auto answer = call("account_reset_password",
                     {{"email", " ann@example.com "}, {"resetCode", " 123456 "}, {"password", kNewPassword},
                      {"code", nullptr}});
  EXPECT_EQ(answer.value, "[code] Enter your code.");
  // Two codes are in play: "reset_code" is the e-mailed one, sent trimmed, and "code" stays in the
  // body as null when not given. The expected login key is that of the plain address although the
  // typed one had blanks around it, so the derivation must not depend on them.
  EXPECT_EQ(json::parse(requests_to("POST", "/api/auth/reset-password").back().body),
            (json{{"email", kEmail},
                  {"reset_code", "123456"},
                  {"password", account::login_key(kEmail, kNewPassword)},
                  {"code", nullptr},
                  {"device_name", "Wendrosil for Linux"}}));
}

}  // namespace password_commands_checks
