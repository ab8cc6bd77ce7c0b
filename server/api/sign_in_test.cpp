// Signing up, in and out, and resetting a password, over HTTPS against both
// stores.
#include <atomic>
#include <chrono>
#include <thread>

#include "api/texts.hpp"
#include "testing/route_fixture.hpp"

namespace api {
namespace {

using json = nlohmann::json;
using server_testing::Backend;
using server_testing::error_text;
using server_testing::RouteTest;

// Drives account sign-up, sign-in, password reset and sign-out through HTTPS requests, with each
// test run once per storage backend. A test acts on `server_`, reads the emailed codes back from
// its outbox, and moves its clock forward instead of waiting. The usual path is register, take the
// newest code, log in with it, then use the returned token on `/api/me` to see whether it still
// works. Failed tries add up per account and per client address, and all requests of a test count
// as one address, so the number and order of logins in a test matter.
constexpr std::int64_t kMinute = 60'000;

// Takes the store as its test parameter, so a `TEST_P` added here runs against both backends
// listed in the instantiation further down.
class ServerSignIn : public RouteTest {};

// Follows one account from registration to a plain login. The odd capitals and spaces in the input
// check that the address, name and code are tidied before they are stored or compared.
TEST_P(ServerSignIn, SignUpConfirmsTheAddressWithTheNewestEmailedCode) {
  const auto registered = call("POST", "/api/auth/register",
                               {{"email", "  Ann@Example.COM "}, {"password", "key-of-ann"}, {"name", " Ann "},
                                {"invite_code", nullptr}, {"accept_terms", true}, {"terms_version", "2026-12-08"},
                                {"app_version", "0.1.45"}});
  EXPECT_EQ(registered.status, 200);
  EXPECT_EQ(registered.body, json({{"verify_email", true}}));
  auto mails = server_->outbox();
  // An assertion that stops the test, because the next lines read `mails[0]` and would run past
  // the end of an empty list.
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].to, "ann@example.com");
  EXPECT_EQ(mails[0].subject, "Confirm your email for Wendrosil");
  const std::string first_code = mails[0].code;
  EXPECT_EQ(first_code.size(), 6u);

  // Signing in without the code ("Send a new code") e-mails a new one.
  auto answer = login("ann@example.com", "key-of-ann");
  EXPECT_EQ(answer.status, 422);
  EXPECT_EQ(error_text(answer, "email_code"), texts::kEnterEmailCode);
  EXPECT_EQ(server_->outbox().size(), 2u);
  const std::string newest = server_->newest_code("ann@example.com");
  // Two random codes can happen to be equal. The first one would then also be the newest and would
  // pass, so the check of the outdated code is skipped in that case.
  if (newest != first_code) {
    answer = login("ann@example.com", "key-of-ann", {{"email_code", first_code}});
    EXPECT_EQ(error_text(answer, "email_code"), texts::kWrongEmailCode);
  }
  answer = login("ANN@example.com", "key-of-ann", {{"email_code", " " + newest + " "}});
  ASSERT_EQ(answer.status, 200) << answer.body;
  EXPECT_EQ(answer.body["token"].get<std::string>().size(), 43u);
  EXPECT_EQ(answer.body["user"], json({{"email", "ann@example.com"},
                                       {"name", "Ann"},
                                       {"two_factor", false},
                                       {"terms_version", "2026-12-08"},
                                       {"terms_accepted", "2026-12-08"}}));
  // Once confirmed, the address needs no code again.
  EXPECT_EQ(login("ann@example.com", "key-of-ann").status, 200);
  EXPECT_EQ(server_->outbox().size(), 2u);
}

// Each row has exactly one bad field, so the expected error can only come from that field. A
// missing address and a password sent as a number are answered like an invalid one, not as a
// malformed request.
TEST_P(ServerSignIn, RegisterRefusesBadInputAndTakenAddresses) {
  const struct {
    json body;
    const char* field;
    const char* text;
  } cases[] = {
      {{{"email", "ann.example.com"}, {"password", "k"}, {"name", "Ann"}}, "email", texts::kEnterValidEmail},
      {{{"email", "ann @example.com"}, {"password", "k"}, {"name", "Ann"}}, "email", texts::kEnterValidEmail},
      {{{"email", "a@b@example.com"}, {"password", "k"}, {"name", "Ann"}}, "email", texts::kEnterValidEmail},
      {{{"password", "k"}, {"name", "Ann"}}, "email", texts::kEnterValidEmail},
      {{{"email", "ann@example.com"}, {"password", "k"}, {"name", "   "}}, "name", texts::kEnterName},
      {{{"email", "ann@example.com"}, {"password", "k"}, {"name", "Ann\nB"}}, "name", texts::kEnterName},
      {{{"email", "ann@example.com"}, {"password", 12}, {"name", "Ann"}}, "password", texts::kEnterPassword},
      {{{"email", "ann@example.com"}, {"password", ""}, {"name", "Ann"}}, "password", texts::kEnterPassword},
  };
  for (const auto& c : cases) {
    const auto answer = call("POST", "/api/auth/register", c.body);
    EXPECT_EQ(answer.status, 422) << c.body;
    EXPECT_EQ(error_text(answer, c.field), c.text) << c.body;
  }
  // A refused registration must not send mail, whichever field was bad.
  EXPECT_TRUE(server_->outbox().empty());

  sign_up("ann@example.com");
  // By now the address is confirmed, which is what makes it taken; an unconfirmed one can be
  // registered again. The different capital still matches the same account, and the login below
  // shows that the second password did not replace the first.
  const auto taken = call("POST", "/api/auth/register",
                          {{"email", "Ann@example.com"}, {"password", "other-key"}, {"name", "Mallory"}});
  EXPECT_EQ(taken.status, 422);
  EXPECT_EQ(error_text(taken, "email"), texts::kAlreadyRegistered);
  EXPECT_EQ(login("ann@example.com", "key-of-ann").status, 200);
}

TEST_P(ServerSignIn, AnAddressNobodyConfirmedCanBeRegisteredAgain) {
  call("POST", "/api/auth/register", {{"email", "ann@example.com"}, {"password", "typo-key"}, {"name", "Ann"}});
  const auto again =
      call("POST", "/api/auth/register", {{"email", "ann@example.com"}, {"password", "key-of-ann"}, {"name", "Ann"}});
  EXPECT_EQ(again.status, 200);
  const std::string code = server_->newest_code("ann@example.com");
  // The code is right here, yet the error is on "email": the password is checked before the code.
  // That failed try must leave the code unused, because the next login needs it.
  EXPECT_EQ(error_text(login("ann@example.com", "typo-key", {{"email_code", code}}), "email"),
            texts::kWrongEmailOrPassword);
  EXPECT_EQ(login("ann@example.com", "key-of-ann", {{"email_code", code}}).status, 200);
}

// Compares both the whole reply and the time taken, since either could reveal whether an address
// has an account.
TEST_P(ServerSignIn, AWrongPasswordAndAnUnknownAddressLookTheSame) {
  // At the server's own cost: the cheap hash of the other tests takes less
  // time than the noise of a request.
  server_ = std::make_unique<server_testing::TestServer>(GetParam(), settings(), &server_testing::full_cost_hasher());
  sign_up("ann@example.com");
  const auto started = std::chrono::steady_clock::now();
  const auto wrong = login("ann@example.com", "not-her-key");
  const auto wrong_took = std::chrono::steady_clock::now() - started;
  const auto unknown = login("nobody@example.com", "not-her-key");
  // The time since `started` covers both logins, so the first one's share is taken off: 200 ms in
  // total less 110 ms leaves 90 ms. The factor of three below leaves room for noise; with a wrong
  // password at 90 ms, the unknown address must take over 30 ms.
  const auto unknown_took = std::chrono::steady_clock::now() - started - wrong_took;
  for (const auto* answer : {&wrong, &unknown}) {
    EXPECT_EQ(answer->status, 422);
    EXPECT_EQ(answer->body, json({{"errors", {{"email", {texts::kWrongEmailOrPassword}}}},
                                 {"message", texts::kWrongEmailOrPassword}}));
  }
  // The unknown address costs a password check too (64 MiB of Argon2id),
  // not the few milliseconds of a lookup.
  EXPECT_GT(unknown_took * 3, wrong_took);
}

// Checks both ways a code ends. The test makes eight logins for the account, so even if each
// counted as a failure it would stay under `kFailuresPerAccount` (10), and the answers come from
// the code's own limits.
TEST_P(ServerSignIn, AnEmailedCodeDiesAfterFifteenMinutesOrFiveWrongTries) {
  call("POST", "/api/auth/register", {{"email", "ann@example.com"}, {"password", "key-of-ann"}, {"name", "Ann"}});
  std::string code = server_->newest_code("ann@example.com");
  // One second past the fifteen minutes, so the result doesn't depend on how the exact boundary is
  // treated.
  server_->advance(15 * kMinute + 1000);
  auto answer = login("ann@example.com", "key-of-ann", {{"email_code", code}});
  EXPECT_EQ(error_text(answer, "email_code"), texts::kWrongEmailCode);

  login("ann@example.com", "key-of-ann");  // a new code
  code = server_->newest_code("ann@example.com");
  // Picks a code sure to differ from the real one: "000001" if the real one is "000000", otherwise
  // "000000".
  const std::string wrong = code == "000000" ? "000001" : "000000";
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(error_text(login("ann@example.com", "key-of-ann", {{"email_code", wrong}}), "email_code"),
              texts::kWrongEmailCode);
  // The right code now gets the same answer as a wrong one, because the five tries (`kCodeTries`)
  // are spent.
  answer = login("ann@example.com", "key-of-ann", {{"email_code", code}});
  EXPECT_EQ(error_text(answer, "email_code"), texts::kWrongEmailCode);
}

TEST_P(ServerSignIn, TheEleventhFailedTryIsHeldBackEvenWithTheRightPassword) {
  sign_up("ann@example.com");
  // Bo signs in later from the same address. Ann's ten failures reach her account's limit but not
  // the address's limit of thirty, so he must get through.
  sign_up("bo@example.com", "key-of-bo", "Bo");
  // Sixteen wrong tries at once: however they interleave, no more than ten
  // are checked (tries that overlap may hold each other back sooner); the
  // others are held back without a check.
  std::vector<std::thread> threads;
  std::atomic<int> checked{0};
  std::atomic<int> held_back{0};
  for (int i = 0; i < 16; ++i)
    threads.emplace_back([&] {
      // The threads only count results and the checks follow after the join. A reply that is
      // neither a wrong password nor a 429 is counted nowhere, so the sum of sixteen below would
      // fail.
      const auto answer = login("ann@example.com", "wrong-key");
      if (answer.status == 422 && error_text(answer, "email") == texts::kWrongEmailOrPassword) ++checked;
      if (answer.status == 429) ++held_back;
    });
  for (auto& thread : threads) thread.join();
  EXPECT_LE(checked, 10);
  EXPECT_EQ(checked + held_back, 16);
  // One at a time up to ten failed tries.
  for (int i = checked; i < 10; ++i)
    ASSERT_EQ(error_text(login("ann@example.com", "wrong-key"), "email"), texts::kWrongEmailOrPassword) << i;

  // The eleventh try has the right password, which shows that the limit is applied before the
  // password is looked at.
  const auto held = login("ann@example.com", "key-of-ann");
  EXPECT_EQ(held.status, 429);
  EXPECT_EQ(held.body, json({{"message", texts::kTooManyTries}}));
  // Another account from the same address is not held back.
  EXPECT_EQ(login("bo@example.com", "key-of-bo").status, 200);
  // Once the window has passed, the right password signs in again.
  server_->advance(15 * kMinute + 1000);
  EXPECT_EQ(login("ann@example.com", "key-of-ann").status, 200);
}

// Forty is more than `kFailuresPerAddress` (30). If running checks counted against the address as
// they do against an account, some of these correct logins could be refused.
TEST_P(ServerSignIn, ManyPeopleBehindOneAddressSignInAtTheSameMoment) {
  // Forty accounts with the same login key, made straight in the store: one
  // hash serves them all.
  const std::string hash = server_testing::shared_hasher().hash("key-of-everyone");
  for (int i = 0; i < 40; ++i) {
    const auto id = server_->store().add_unconfirmed_user("p" + std::to_string(i) + "@example.com", "P", hash, 0);
    // Confirming here lets the logins below pass without an emailed code.
    server_->store().confirm_email(*id);
  }
  std::vector<std::thread> threads;
  std::atomic<int> signed_in{0};
  // `i` is captured by value because the loop changes it while the threads are still running.
  for (int i = 0; i < 40; ++i)
    threads.emplace_back([&, i] {
      if (login("p" + std::to_string(i) + "@example.com", "key-of-everyone").status == 200) ++signed_in;
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(signed_in, 40);
}

// Thirty tries over five addresses make six for each, below the account limit of ten, while the
// shared address reaches exactly thirty. None of the guessed addresses is registered, so failures
// count even when no account exists.
TEST_P(ServerSignIn, ThirtyFailedTriesFromOneAddressHoldBackEveryAccount) {
  sign_up("ann@example.com");
  // Wrong reset codes, spread over accounts so no one account reaches its
  // own limit: failed code checks count as failed password checks do.
  for (int i = 0; i < 30; ++i) {
    const std::string email = "guess" + std::to_string(i % 5) + "@example.com";
    const auto answer = call("POST", "/api/auth/reset-password",
                             {{"email", email}, {"reset_code", "123456"}, {"password", "new-key"}});
    ASSERT_EQ(error_text(answer, "reset_code"), texts::kWrongResetCode) << i;
  }
  EXPECT_EQ(login("ann@example.com", "key-of-ann").status, 429);
}

TEST_P(ServerSignIn, ForgotPasswordAnswersTheSameWhetherOrNotTheAccountExists) {
  sign_up("ann@example.com");
  // Signing up has already sent mail, so the count is taken first and only the growth is checked.
  // One more mail for three requests means that only the real account was written to.
  const std::size_t mails = server_->outbox().size();
  for (const char* email : {"nobody@example.com", "not an address", " Ann@Example.com "}) {
    const auto answer = call("POST", "/api/auth/forgot-password", {{"email", email}});
    EXPECT_EQ(answer.status, 200) << email;
    EXPECT_EQ(answer.body, json::object()) << email;
  }
  const auto outbox = server_->outbox();
  ASSERT_EQ(outbox.size(), mails + 1);
  EXPECT_EQ(outbox.back().to, "ann@example.com");
  EXPECT_EQ(outbox.back().subject, "Your Wendrosil password reset code");
}

// The two failed tries come first and must not use up the emailed code, since the real reset then
// succeeds with it.
TEST_P(ServerSignIn, AResetSignsInWithTheNewPasswordAndEndsEveryOtherSignIn) {
  const std::string old_token = sign_up("ann@example.com");
  call("POST", "/api/auth/forgot-password", {{"email", "ann@example.com"}});
  const std::string code = server_->newest_code("ann@example.com");
  const json reset = {{"email", "ann@example.com"}, {"reset_code", code}, {"password", "new-key-of-ann"},
                      {"code", nullptr}, {"device_name", "Wendrosil for Linux"}};

  json wrong = reset;
  wrong["reset_code"] = code == "000000" ? "000001" : "000000";
  auto answer = call("POST", "/api/auth/reset-password", wrong);
  EXPECT_EQ(answer.status, 422);
  EXPECT_EQ(error_text(answer, "reset_code"), texts::kWrongResetCode);
  // A valid code sent with another address gets the same error as a wrong code, so the reply
  // doesn't tell whether that address is registered.
  json stranger = reset;
  stranger["email"] = "nobody@example.com";
  EXPECT_EQ(error_text(call("POST", "/api/auth/reset-password", stranger), "reset_code"), texts::kWrongResetCode);

  answer = call("POST", "/api/auth/reset-password", reset);
  ASSERT_EQ(answer.status, 200) << answer.body;
  EXPECT_EQ(answer.body["user"]["email"], "ann@example.com");
  const std::string new_token = answer.body["token"];
  EXPECT_EQ(get("/api/me", new_token).status, 200);
  EXPECT_EQ(get("/api/me", old_token).status, 401);
  EXPECT_EQ(login("ann@example.com", "key-of-ann").status, 422);
  EXPECT_EQ(login("ann@example.com", "new-key-of-ann").status, 200);
  // The code was used up.
  EXPECT_EQ(error_text(call("POST", "/api/auth/reset-password", reset), "reset_code"), texts::kWrongResetCode);
}

// Sends the same emailed code twice. The first request lacks the two-step code and is refused, and
// the second passes only if that refusal left the emailed code unused.
TEST_P(ServerSignIn, AResetAsksForTheTwoStepCodeAndKeepsTheEmailedCodeMeanwhile) {
  const std::string token = sign_up("ann@example.com");
  const auto two_step = turn_on_two_step(token);
  call("POST", "/api/auth/forgot-password", {{"email", "ann@example.com"}});
  json reset = {{"email", "ann@example.com"}, {"reset_code", server_->newest_code("ann@example.com")},
                {"password", "new-key-of-ann"}, {"code", nullptr}};
  auto answer = call("POST", "/api/auth/reset-password", reset);
  EXPECT_EQ(answer.status, 422);
  // Only "code" in the errors: the client turns that into its "[code] " step.
  EXPECT_EQ(answer.body["errors"], json({{"code", {texts::kEnterTwoStepCode}}}));
  reset["code"] = next_code(two_step.secret);
  EXPECT_EQ(call("POST", "/api/auth/reset-password", reset).status, 200);
}

TEST_P(ServerSignIn, LoggingOutEndsTheToken) {
  const std::string token = sign_up("ann@example.com");
  // A second sign-in of the same account, to show that logging out ends only the token that was
  // presented.
  const std::string other = login("ann@example.com", "key-of-ann").body["token"];
  // Goes through the client directly so that the request carries no body at all.
  const auto answer = server_->client().call("POST", "/api/auth/logout", std::nullopt, token);
  EXPECT_EQ(answer.status, 204);
  EXPECT_EQ(get("/api/me", token).status, 401);
  EXPECT_EQ(get("/api/me", other).status, 200);
}

TEST_P(ServerSignIn, SignUpNeedsNoInvite) {
  const auto answer = get("/api/auth/signup", "");
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, json({{"invite_required", false}}));
}

INSTANTIATE_TEST_SUITE_P(Stores, ServerSignIn, testing::Values(Backend::sqlite, Backend::postgres),
                         server_testing::backend_name);

// A short token lifetime, as `--token-lifetime 3600` gives.
class ServerTokenLifetime : public RouteTest {
  // Sets only the first member, `token_lifetime_ms`, to 3,600,000 ms (60 minutes); the others keep
  // their defaults. It is set by position, so a member added before it in `Settings` would receive
  // this value instead.
  Settings settings() const override { return {3600 * 1000}; }
};

// The lifetime runs from the last use, not from sign-in. The token is used at minutes 50 and 100,
// so by minute 161 it has been idle for 61 minutes and is refused.
TEST_P(ServerTokenLifetime, ATokenIdlePastItsLifetimeEnds) {
  const std::string token = sign_up("ann@example.com");
  server_->advance(50 * kMinute);
  EXPECT_EQ(get("/api/me", token).status, 200);
  server_->advance(50 * kMinute);  // 100 minutes since sign-in, 50 since last use
  EXPECT_EQ(get("/api/me", token).status, 200);
  server_->advance(61 * kMinute);
  const auto answer = get("/api/me", token);
  EXPECT_EQ(answer.status, 401);
  EXPECT_EQ(answer.body, json({{"message", texts::kSignInAgain}}));
  // Back at minute 101 the token would be only one minute idle, so the 401 shows that it was ended
  // for good and not merely judged by the clock.
  server_->advance(-60 * kMinute);  // and it doesn't come back
  EXPECT_EQ(get("/api/me", token).status, 401);
}

// The instantiation of `ServerSignIn` doesn't reach this class; each parameterised class needs its
// own to run.
INSTANTIATE_TEST_SUITE_P(Stores, ServerTokenLifetime, testing::Values(Backend::sqlite, Backend::postgres),
                         server_testing::backend_name);

}  // namespace
}  // namespace api
