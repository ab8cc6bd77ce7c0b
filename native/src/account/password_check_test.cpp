#include "account/password_check.hpp"

#include <gtest/gtest.h>

#include "account/account_config.hpp"
#include "account/login_key.hpp"
#include "account/server.hpp"
#include "account/server_request.hpp"
#include "testing/account_server.hpp"
#include "testing/test_app.hpp"

namespace password_check_checks {

using json = nlohmann::ordered_json;

const char* const kRightPassword = "correct horse battery";

// The password is checked by the stand-in account server on loopback.
class AccountPasswordCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    app->account_server_ca = server.ca_file().string();
    ASSERT_TRUE(account::save_account_config(*app, {server.url(), "ann@example.com", "Ann"}));
    server.add_user("ann@example.com", kRightPassword, "Ann");
  }

  // Every request body the server got, as text.
  std::string everything_sent() {
    std::string sent;
    for (const auto& request : server.requests()) sent += request.path + " " + request.body + "\n";
    return sent;
  }

  testing_support::StandInAccountServer server;
  testing_support::TestApp app;
};

TEST_F(AccountPasswordCheck, TheRightPasswordGivesTheEmailAndItsSessionIsEndedAgain) {
  auto checked = account::check_account_password(*app, kRightPassword);
  ASSERT_TRUE(checked) << checked.error();
  EXPECT_EQ(*checked, "ann@example.com");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(json::parse(requests[0].body)["password"], account::login_key("ann@example.com", kRightPassword));
  EXPECT_EQ(requests[1].path, "/api/auth/logout");
  EXPECT_EQ(requests[1].authorization, "Bearer stand-in-token-1");
  // Nothing of the check is kept: the account file is as it was.
  EXPECT_EQ(account::load_account_config(*app).email, "ann@example.com");
}

TEST_F(AccountPasswordCheck, ATwoStepAccountProvesThePasswordWithoutTheCode) {
  server.add_user("ann@example.com", kRightPassword, "Ann", "123456");
  auto checked = account::check_account_password(*app, kRightPassword);
  ASSERT_TRUE(checked) << checked.error();
  EXPECT_EQ(*checked, "ann@example.com");
  EXPECT_EQ(server.requests().size(), 1u) << "no session was opened, so none is ended";
}

TEST_F(AccountPasswordCheck, RefusalsAreOneSentence) {
  EXPECT_EQ(account::check_account_password(*app, "wrong password").error(), account::kNotTheAccountPasswordText);
  server.answer("POST", "/api/auth/login", 500, R"({"message":"Server Error"})");
  EXPECT_EQ(account::check_account_password(*app, kRightPassword).error(), account::kNotTheAccountPasswordText);

  ASSERT_TRUE(account::save_account_config(*app, {server.url(), std::nullopt, std::nullopt}));
  const size_t sent = server.requests().size();
  EXPECT_EQ(account::check_account_password(*app, kRightPassword).error(), account::kSignInFirstText);
  EXPECT_EQ(server.requests().size(), sent);

  // Nothing listens on port 1 of this computer.
  ASSERT_TRUE(account::save_account_config(*app, {"https://127.0.0.1:1", "ann@example.com", std::nullopt}));
  EXPECT_EQ(account::check_account_password(*app, kRightPassword).error(), account::kUnreachableText);
}

// A server that asks for the typed password must never get it: with it, the
// server could open the account's key pair, which is locked with that password.
TEST_F(AccountPasswordCheck, AReplyAskingForTheOlderPasswordNeverGetsTheTypedPassword) {
  server.answer("POST", "/api/auth/login", 422, R"({"errors":{"legacy_password":["Send your password once more."]}})");
  EXPECT_EQ(account::check_account_password(*app, kRightPassword).error(), account::kNotTheAccountPasswordText);
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(everything_sent().find(kRightPassword), std::string::npos) << everything_sent();
  EXPECT_EQ(everything_sent().find("legacy_password"), std::string::npos) << everything_sent();
}

}  // namespace password_check_checks
