#include "account/password_check.hpp"

#include <gtest/gtest.h>

#include "account/account_config.hpp"
#include "account/login_key.hpp"
#include "testing/account_server.hpp"
#include "testing/test_app.hpp"

namespace password_check_stand_in_checks {

using json = nlohmann::ordered_json;

const char* const kRightPassword = "correct horse battery";

// Replies the real server never gives, from a scripted stand-in.
class StandInAccountPasswordCheck : public ::testing::Test {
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

TEST_F(StandInAccountPasswordCheck, TheCheckSendsTheLoginKeyAsAKeyCheckAndAServerProblemIsARefusal) {
  ASSERT_TRUE(account::check_account_password(*app, kRightPassword));
  EXPECT_EQ(json::parse(server.requests().front().body),
            (json{{"email", "ann@example.com"},
                  {"password", account::login_key("ann@example.com", kRightPassword)},
                  {"device_name", "Wendrosil key check"}}));

  server.answer("POST", "/api/auth/login", 500, R"({"message":"Server Error"})");
  EXPECT_EQ(account::check_account_password(*app, kRightPassword).error(), account::kNotTheAccountPasswordText);
}

// A server that asks for the typed password must never get it: with it, the
// server could open the account's key pair, which is locked with that password.
TEST_F(StandInAccountPasswordCheck, AReplyAskingForTheOlderPasswordNeverGetsTheTypedPassword) {
  server.answer("POST", "/api/auth/login", 422, R"({"errors":{"legacy_password":["Send your password once more."]}})");
  EXPECT_EQ(account::check_account_password(*app, kRightPassword).error(), account::kNotTheAccountPasswordText);
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(everything_sent().find(kRightPassword), std::string::npos) << everything_sent();
  EXPECT_EQ(everything_sent().find("legacy_password"), std::string::npos) << everything_sent();
}

}  // namespace password_check_stand_in_checks
