// The signed-in account's routes over HTTPS against both stores: the user
// record, two-step sign-in, the password change, the key record, the terms
// and deleting the account.
#include "api/texts.hpp"
#include "security/encoding.hpp"
#include "security/secrets.hpp"
#include "testing/route_fixture.hpp"

namespace api {
namespace {

using json = nlohmann::json;
using server_testing::Backend;
using server_testing::error_text;
using server_testing::RouteTest;

// A key record of the sizes the client makes: base64 of random bytes.
json key_record(bool post_quantum = true) {
  // Sizes are counted before encoding: 32 bytes become 44 characters of base64.
  auto encoded = [](std::size_t bytes) { return security::to_base64(security::random_bytes(bytes)); };
  // The two pq entries are null rather than left out, so a record can be compared whole with the
  // server's answer.
  json record = {{"public_key", encoded(32)},
                 {"private_key_locked", encoded(72)},
                 {"private_key_salt", encoded(16)},
                 {"pq_public_key", nullptr},
                 {"pq_private_key_locked", nullptr}};
  // Both halves are set together, because a record with just one of them is refused.
  if (post_quantum) {
    record["pq_public_key"] = encoded(1184);
    record["pq_private_key_locked"] = encoded(2440);
  }
  return record;
}

// Each test runs once for each store, as set up at the end of the file.
class ServerAccount : public RouteTest {};

TEST_P(ServerAccount, MeAnswersTheUserAndTheTermsItAgreedTo) {
  const std::string token = sign_up("ann@example.com");
  auto answer = get("/api/me", token);
  ASSERT_EQ(answer.status, 200);
  // The whole body is compared, so a field added to or dropped from the user record fails here.
  EXPECT_EQ(answer.body, json({{"user",
                                {{"email", "ann@example.com"},
                                 {"name", "Ann"},
                                 {"two_factor", false},
                                 {"terms_version", "2026-12-08"},
                                 {"terms_accepted", "2026-12-08"}}}}));
  answer = call("POST", "/api/terms/accept",
                {{"terms_version", "2027-03-01"}, {"how", "updated-terms"}, {"app_version", nullptr}}, token);
  ASSERT_EQ(answer.status, 200);
  // The newly accepted version takes the place of the one from sign-up. Reading the user again
  // shows that it was stored and not just echoed.
  EXPECT_EQ(answer.body["user"]["terms_accepted"], "2027-03-01");
  EXPECT_EQ(get("/api/me", token).body["user"]["terms_accepted"], "2027-03-01");
  EXPECT_EQ(error_text(call("POST", "/api/terms/accept", {{"how", "updated-terms"}}, token), "terms_version"),
            texts::kSayWhichTerms);
}

TEST_P(ServerAccount, TwoStepSignInAsksForACodeThatCountsOnce) {
  const std::string token = sign_up("ann@example.com");
  // A valid token isn't enough to start: the password is asked for as well.
  auto answer = call("POST", "/api/me/two-factor", {{"password", "wrong-key"}}, token);
  EXPECT_EQ(error_text(answer, "password"), texts::kNotYourPassword);

  answer = call("POST", "/api/me/two-factor", {{"password", "key-of-ann"}}, token);
  ASSERT_EQ(answer.status, 200) << answer.body;
  const std::string secret = answer.body["data"]["secret"];
  EXPECT_EQ(secret.size(), 32u);  // 20 bytes in base32
  EXPECT_EQ(answer.body["data"]["uri"], "otpauth://totp/Wendrosil:ann@example.com?secret=" + secret +
                                            "&issuer=Wendrosil&algorithm=SHA1&digits=6&period=30");
  // The wrong code must differ from the current one, so "000001" steps in when that happens to be
  // "000000".
  const std::string wrong = current_code(secret) == "000000" ? "000001" : "000000";
  answer = call("POST", "/api/me/two-factor/confirm", {{"code", wrong}}, token);
  EXPECT_EQ(error_text(answer, "code"), texts::kWrongTwoStepCode);
  // The secret has been handed out by now, yet two-step sign-in stays off until a right code
  // confirms it.
  EXPECT_FALSE(get("/api/me", token).body["user"]["two_factor"]);
  answer = call("POST", "/api/me/two-factor/confirm", {{"code", current_code(secret)}}, token);
  ASSERT_EQ(answer.status, 200) << answer.body;
  EXPECT_TRUE(answer.body["user"]["two_factor"]);
  const auto backup_codes = answer.body["data"]["recovery_codes"];
  ASSERT_EQ(backup_codes.size(), 10u);

  // Signing in now takes a code: none, a wrong one, then the right one once.
  answer = login("ann@example.com", "key-of-ann");
  EXPECT_EQ(answer.status, 422);
  // The password was right, so the demand for a code is the only error. Leaving the code out and
  // sending a wrong one get different texts.
  EXPECT_EQ(answer.body["errors"], json({{"code", {texts::kEnterTwoStepCode}}}));
  EXPECT_EQ(error_text(login("ann@example.com", "key-of-ann", {{"code", wrong}}), "code"), texts::kWrongTwoStepCode);
  const std::string code = next_code(secret);
  // The first sign-in uses the code up, so the same code sent again is answered like a wrong one.
  EXPECT_EQ(login("ann@example.com", "key-of-ann", {{"code", code}}).status, 200);
  EXPECT_EQ(error_text(login("ann@example.com", "key-of-ann", {{"code", code}}), "code"), texts::kWrongTwoStepCode);
  // A backup code, as shown or typed loosely, once.
  const std::string backup = backup_codes[0];
  std::string loosely;
  // Dashes become spaces and capitals become small letters, so the server has to disregard both
  // differences.
  for (char c : backup) loosely += c == '-' ? ' ' : static_cast<char>(std::tolower(c));
  EXPECT_EQ(login("ann@example.com", "key-of-ann", {{"code", loosely}}).status, 200);
  // The code just spent is sent in the form it was shown in: both spellings count as one code.
  EXPECT_EQ(error_text(login("ann@example.com", "key-of-ann", {{"code", backup}}), "code"), texts::kWrongTwoStepCode);
  // Using one backup code leaves the others valid.
  EXPECT_EQ(login("ann@example.com", "key-of-ann", {{"code", backup_codes[1]}}).status, 200);

  // Turning it off takes the password and a code.
  answer = call("DELETE", "/api/me/two-factor", {{"password", "key-of-ann"}, {"code", ""}}, token);
  // An empty code is answered as a missing one, not as a wrong one.
  EXPECT_EQ(error_text(answer, "code"), texts::kEnterTwoStepCode);
  answer = call("DELETE", "/api/me/two-factor", {{"password", "key-of-ann"}, {"code", next_code(secret)}}, token);
  ASSERT_EQ(answer.status, 200) << answer.body;
  EXPECT_FALSE(answer.body["user"]["two_factor"]);
  // No code is sent here, so this shows that the password alone is enough again.
  EXPECT_EQ(login("ann@example.com", "key-of-ann").status, 200);
  // Once two-step sign-in is off, the answer says so even though no code was sent.
  EXPECT_EQ(call("DELETE", "/api/me/two-factor", {{"password", "key-of-ann"}}, token).body["message"],
            texts::kTwoStepOffAlready);
}

TEST_P(ServerAccount, TurningTwoStepOnTwiceOrConfirmingWithoutStartingIsRefused) {
  const std::string token = sign_up("ann@example.com");
  auto answer = call("POST", "/api/me/two-factor/confirm", {{"code", "123456"}}, token);
  EXPECT_EQ(answer.status, 422);
  // Without a start there is no secret to check the code against, so the answer concerns the
  // missing start and not the code.
  EXPECT_EQ(answer.body["message"], texts::kStartTwoStepAgain);
  turn_on_two_step(token);
  answer = call("POST", "/api/me/two-factor", {{"password", "key-of-ann"}}, token);
  // The password is right, so the refusal comes from two-step sign-in being on already.
  EXPECT_EQ(answer.body["message"], texts::kTwoStepOnAlready);
}

TEST_P(ServerAccount, APasswordChangeKeepsThisSignInAndEndsTheOthers) {
  const std::string token = sign_up("ann@example.com");
  // A second sign-in to the same account gives a second token, as another device would have.
  const std::string other = login("ann@example.com", "key-of-ann").body["token"];
  auto answer = call("POST", "/api/me/password",
                     {{"current_password", "wrong-key"}, {"password", "new-key"}, {"code", nullptr}}, token);
  EXPECT_EQ(answer.status, 422);
  EXPECT_EQ(answer.body["errors"], json({{"current_password", {texts::kNotYourPassword}}}));
  // A refused change must end no sign-in, so the other token still works.
  EXPECT_EQ(get("/api/me", other).status, 200);

  answer = call("POST", "/api/me/password",
                {{"current_password", "key-of-ann"}, {"password", "new-key"}, {"code", nullptr}}, token);
  ASSERT_EQ(answer.status, 200) << answer.body;
  // Only the token that made the change lives on; the other gets 401. After that the old password
  // is refused and the new one signs in.
  EXPECT_EQ(get("/api/me", token).status, 200);
  EXPECT_EQ(get("/api/me", other).status, 401);
  EXPECT_EQ(login("ann@example.com", "key-of-ann").status, 422);
  EXPECT_EQ(login("ann@example.com", "new-key").status, 200);
}

TEST_P(ServerAccount, APasswordChangeWithTwoStepOnTakesACodeAndRelocksTheKeys) {
  const std::string token = sign_up("ann@example.com");
  const json record = key_record();
  // The password, code and replace flag travel in the same object as the keys. `record` is kept
  // apart without them for the comparisons further down.
  json upload = record;
  upload.update({{"password", "key-of-ann"}, {"code", nullptr}, {"replace", false}});
  // The upload comes before two-step sign-in is turned on, which is why a null code will do.
  ASSERT_EQ(call("PUT", "/api/me/keys", upload, token).status, 200);
  const auto two_step = turn_on_two_step(token);

  // A new password needs the private key locked anew, so the locked key and its salt go along in
  // the same request. The public key isn't sent, as it doesn't change.
  json change = {{"current_password", "key-of-ann"}, {"password", "new-key"}, {"code", nullptr},
                 {"private_key_locked", security::to_base64(security::random_bytes(72))},
                 {"private_key_salt", security::to_base64(security::random_bytes(16))}};
  auto answer = call("POST", "/api/me/password", change, token);
  EXPECT_EQ(answer.body["errors"], json({{"code", {texts::kEnterTwoStepCode}}}));
  // Just the code differs from the refused request, so the code alone decides the outcome.
  change["code"] = next_code(two_step.secret);
  answer = call("POST", "/api/me/password", change, token);
  ASSERT_EQ(answer.status, 200) << answer.body;
  const auto keys = get("/api/me/keys", token).body;
  // Only the two entries that were sent are replaced; the public key and the locked pq key stay as
  // uploaded.
  EXPECT_EQ(keys["public_key"], record["public_key"]);
  EXPECT_EQ(keys["private_key_locked"], change["private_key_locked"]);
  EXPECT_EQ(keys["private_key_salt"], change["private_key_salt"]);
  EXPECT_EQ(keys["pq_private_key_locked"], record["pq_private_key_locked"]);

  // By now "current_password" holds the old password, yet the answer still names the keys, so
  // their form is checked whatever the password is. A bad salt is reported under
  // "private_key_locked", not under a key of its own.
  change["private_key_salt"] = "not base64!";
  change["code"] = next_code(two_step.secret);
  EXPECT_EQ(error_text(call("POST", "/api/me/password", change, token), "private_key_locked"),
            texts::kKeysNotReadable);
}

TEST_P(ServerAccount, TheKeyRecordIsUploadedOnceWithThePasswordUnlessReplaced) {
  const std::string token = sign_up("ann@example.com");
  auto answer = get("/api/me/keys", token);
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, json::object());  // no keys yet: no public_key

  const json first = key_record(false);
  json upload = first;
  upload.update({{"password", "wrong-key"}, {"code", nullptr}, {"replace", false}});
  EXPECT_EQ(error_text(call("PUT", "/api/me/keys", upload, token), "password"), texts::kNotYourPassword);
  upload["password"] = "key-of-ann";
  EXPECT_EQ(call("PUT", "/api/me/keys", upload, token).status, 200);
  // The answer equals the bare record: the password, code and replace flag sent with it don't come
  // back, and the absent pq keys are given as null.
  EXPECT_EQ(get("/api/me/keys", token).body, first);

  json second = key_record();
  second.update({{"password", "key-of-ann"}, {"code", nullptr}, {"replace", false}});
  answer = call("PUT", "/api/me/keys", second, token);
  // The password is right, but existing keys are overwritten only on request. The read that
  // follows shows the first record untouched.
  EXPECT_EQ(answer.status, 409);
  EXPECT_EQ(get("/api/me/keys", token).body, first);
  // The same upload with only this flag turned on goes through.
  second["replace"] = true;
  EXPECT_EQ(call("PUT", "/api/me/keys", second, token).status, 200);
  EXPECT_EQ(get("/api/me/keys", token).body["pq_public_key"], second["pq_public_key"]);
}

TEST_P(ServerAccount, AKeyRecordOfTheWrongShapeChangesNothing) {
  const std::string token = sign_up("ann@example.com");
  // Each row spoils one entry of an otherwise good record: a key one byte short (31 for 32), a
  // null, a number in place of text, base64 without its padding, and one pq half without the
  // other.
  const struct {
    const char* field;
    json value;
  } cases[] = {
      {"public_key", security::to_base64(security::random_bytes(31))},
      {"public_key", nullptr},
      {"private_key_locked", 72},
      {"private_key_salt", "c2FsdA"},  // no padding
      {"pq_public_key", nullptr},      // without its locked half
  };
  for (const auto& c : cases) {
    json upload = key_record();
    upload.update({{"password", "key-of-ann"}, {"replace", true}});
    upload[c.field] = c.value;
    const auto answer = call("PUT", "/api/me/keys", upload, token);
    EXPECT_EQ(answer.status, 422) << c.field;
    // Whichever entry is spoiled, the error stands under "public_key".
    EXPECT_EQ(error_text(answer, "public_key"), texts::kKeysNotReadable) << c.field;
  }
  // No row may have stored anything, not even the entries that were well formed.
  EXPECT_EQ(get("/api/me/keys", token).body, json::object());
}

TEST_P(ServerAccount, WithTwoStepOnTheKeyUploadAsksForACodeTheClientRecognises) {
  const std::string token = sign_up("ann@example.com");
  const auto two_step = turn_on_two_step(token);
  json upload = key_record();
  upload.update({{"password", "key-of-ann"}, {"code", nullptr}, {"replace", false}});
  auto answer = call("PUT", "/api/me/keys", upload, token);
  EXPECT_EQ(answer.status, 422);
  // The demand for a code must stand under "code" and not under "email", the key a failed sign-in
  // uses, so that the two can be told apart.
  EXPECT_TRUE(answer.body["errors"].contains("code"));
  EXPECT_FALSE(answer.body["errors"].contains("email"));
  upload["code"] = next_code(two_step.secret);
  EXPECT_EQ(call("PUT", "/api/me/keys", upload, token).status, 200);
}

TEST_P(ServerAccount, DeletingTheAccountTakesItsPasswordAndLeavesNothingToSignInTo) {
  const std::string token = sign_up("ann@example.com");
  EXPECT_EQ(error_text(call("DELETE", "/api/me", {{"password", "wrong-key"}, {"code", nullptr}}, token), "password"),
            texts::kNotYourPassword);
  const auto answer = call("DELETE", "/api/me", {{"password", "key-of-ann"}, {"code", nullptr}}, token);
  EXPECT_EQ(answer.status, 200);
  // The token ends with the account.
  EXPECT_EQ(get("/api/me", token).status, 401);
  // Signing in gets the general text for a wrong email or password, which doesn't reveal that an
  // account was deleted.
  EXPECT_EQ(error_text(login("ann@example.com", "key-of-ann"), "email"), texts::kWrongEmailOrPassword);
  // The address is free again, so registering it a second time succeeds.
  EXPECT_EQ(call("POST", "/api/auth/register", {{"email", "ann@example.com"}, {"password", "k2"}, {"name", "Ann"}})
                .status,
            200);
}

TEST_P(ServerAccount, WrongPasswordsOnSignedRoutesCountTowardsTheLimit) {
  const std::string token = sign_up("ann@example.com");
  // The first ten wrong guesses are each answered as an ordinary error and not yet as too many.
  for (int i = 0; i < 10; ++i)
    ASSERT_EQ(call("POST", "/api/me/two-factor", {{"password", "guess"}}, token).status, 422) << i;
  // The eleventh try has the right password and is still refused, so the limit is checked before
  // the password can help. Sign-in gets 429 too, which shows that both routes share the count.
  EXPECT_EQ(call("POST", "/api/me/two-factor", {{"password", "key-of-ann"}}, token).status, 429);
  EXPECT_EQ(login("ann@example.com", "key-of-ann").status, 429);
}

TEST_P(ServerAccount, TheStoreHoldsNoPasswordTokenOrCodeAsSent) {
  // A long and distinctive password makes a match in a cell meaningful, where a short one might
  // turn up by chance.
  const std::string token = sign_up("ann@example.com", "login-key-of-ann-44-characters-long-aaaaaaa=");
  const auto two_step = turn_on_two_step(token, "login-key-of-ann-44-characters-long-aaaaaaa=");
  // Asking for a reset gives the test one more kind of code to search the tables for.
  call("POST", "/api/auth/forgot-password", {{"email", "ann@example.com"}});
  const std::string reset_code = server_->newest_code("ann@example.com");

  const auto users = server_->store().inspect("SELECT login_hash FROM users");
  ASSERT_EQ(users.size(), 1u);
  // The memory cost in the hash's text is in KiB, so 1024 is 1 MiB. The check covers the start
  // only, because the salt and the hash after it vary.
  EXPECT_EQ(users[0].text(0).rfind("$argon2id$v=19$m=1024,", 0), 0u) << users[0].text(0);  // the tests' 1 MiB

  std::vector<std::string> secrets = {"login-key-of-ann-44-characters-long-aaaaaaa=", token, reset_code};
  secrets.insert(secrets.end(), two_step.backup_codes.begin(), two_step.backup_codes.end());
  for (const char* table : {"users", "tokens", "codes", "backup_codes"}) {
    for (const auto& row : server_->store().inspect(std::string("SELECT * FROM ") + table)) {
      // No column count is at hand, so the loop reads on until maybe_text throws past the last
      // column. A cell without a value is searched as empty text, which holds none of the secrets.
      for (std::size_t column = 0;; ++column) {
        std::optional<std::string> cell;
        try {
          cell = row.maybe_text(column);
        } catch (const std::out_of_range&) {
          break;
        }
        for (const auto& secret : secrets)
          EXPECT_EQ(cell.value_or("").find(secret), std::string::npos) << table << " holds a secret as sent";
      }
    }
  }
  // The searches above would also pass if no token had been stored at all. Finding the digest of
  // this token in one of the rows rules that out.
  bool digest_kept = false;
  for (const auto& row : server_->store().inspect("SELECT token_digest FROM tokens"))
    digest_kept = digest_kept || row.text(0) == security::token_digest(token);
  EXPECT_TRUE(digest_kept);
}

// Runs the whole suite against both stores, with backend_name supplying the suffix that tells the
// runs apart in the test names.
INSTANTIATE_TEST_SUITE_P(Stores, ServerAccount, testing::Values(Backend::sqlite, Backend::postgres),
                         server_testing::backend_name);

}  // namespace
}  // namespace api
