/*
 * Exercises check_account_password from the account file to its answer, with the fixture pointing
 * the app's certificate authority and saved address at its own server. A test registers the
 * account, calls the check and compares the e-mail or the error sentence. Side effects are read
 * from the server itself: its kept tokens show whether a sign-in was left behind, its log whether
 * a log-in was sent at all.
 */
#include "account/password_check.hpp"

#include <gtest/gtest.h>

#include "account/account_config.hpp"
#include "account/login_key.hpp"
#include "account/server.hpp"
#include "account/server_request.hpp"
#include "testing/account_server.hpp"
#include "testing/account_server_process.hpp"
#include "testing/test_app.hpp"

namespace password_check_checks {

using json = nlohmann::ordered_json;

const char* const kRightPassword = "correct horse battery";

// The password is checked by the real account server on loopback.
class AccountPasswordCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    app->account_server_ca = server.ca_file().string();
    ASSERT_TRUE(account::save_account_config(*app, {server.url(), "ann@example.com", "Ann"}));
  }

  testing_support::AccountServerProcess server;
  testing_support::TestApp app;
};

TEST_F(AccountPasswordCheck, TheRightPasswordGivesTheEmailAndItsSessionIsEndedAgain) {
  server.add_account("ann@example.com", kRightPassword, "Ann");
  // Zero here shows that registering alone keeps no token, so the zero after the check speaks for
  // the check.
  ASSERT_EQ(server.tokens_kept(), 0);
  auto checked = account::check_account_password(*app, kRightPassword);
  ASSERT_TRUE(checked) << checked.error();
  EXPECT_EQ(*checked, "ann@example.com");
  EXPECT_EQ(server.tokens_kept(), 0) << "the check's sign-in was ended";
  // Nothing of the check is kept: the account file is as it was.
  EXPECT_EQ(account::load_account_config(*app).email, "ann@example.com");
}

TEST_F(AccountPasswordCheck, ATwoStepAccountProvesThePasswordWithoutTheCode) {
  server.add_account("ann@example.com", kRightPassword, "Ann", true);
  auto checked = account::check_account_password(*app, kRightPassword);
  ASSERT_TRUE(checked) << checked.error();
  EXPECT_EQ(*checked, "ann@example.com");
  EXPECT_EQ(server.tokens_kept(), 0);
  // A wrong password is still refused on this account, so the success above can't come from taking
  // every code prompt as proof.
  EXPECT_EQ(account::check_account_password(*app, "wrong password").error(), account::kNotTheAccountPasswordText);
}

TEST_F(AccountPasswordCheck, RefusalsAreOneSentence) {
  server.add_account("ann@example.com", kRightPassword, "Ann");
  EXPECT_EQ(account::check_account_password(*app, "wrong password").error(), account::kNotTheAccountPasswordText);

  ASSERT_TRUE(account::save_account_config(*app, {server.url(), std::nullopt, std::nullopt}));
  // Counted just before the call: with no e-mail in the account file the check has to fail before
  // a log-in is sent.
  const size_t sent = server.requests_logged("POST", "/api/auth/login");
  EXPECT_EQ(account::check_account_password(*app, kRightPassword).error(), account::kSignInFirstText);
  EXPECT_EQ(server.requests_logged("POST", "/api/auth/login"), sent);

  // Nothing listens on port 1 of this computer.
  ASSERT_TRUE(account::save_account_config(*app, {"https://127.0.0.1:1", "ann@example.com", std::nullopt}));
  EXPECT_EQ(account::check_account_password(*app, kRightPassword).error(), account::kUnreachableText);
}

}  // namespace password_check_checks
