// The online account's commands against the real account server
// (wendrosil-server on loopback, in a fresh data folder), with this test's
// application keeping its token in a real gnome-keyring. Where another
// computer is needed it is the program itself in browser mode with a home
// of its own, called through the bridge, its keyring in its own memory.
#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "account/account_config.hpp"
#include "account/feedback.hpp"
#include "account/login_key.hpp"
#include "account/server.hpp"
#include "account/server_request.hpp"
#include "account/sign_in.hpp"
#include "platform/keyring.hpp"
#include "sign_in/password_commands.hpp"
#include "sign_in/sign_in_commands.hpp"
#include "testing/account_server_process.hpp"
#include "testing/build_paths.hpp"
#include "testing/keyring_session.hpp"
#include "testing/serve_process.hpp"
#include "testing/temp_home.hpp"
#include "testing/test_app.hpp"
#include "you/you.hpp"

namespace online_account_checks {

using json = nlohmann::ordered_json;
using testing_support::AccountServerProcess;
using testing_support::ServeProcess;

// The login key is salted from this address, so the tests that compute a key themselves must pass
// the same one the account signed up with.
const char* const kEmail = "ann@example.com";
const char* const kPassword = "correct horse battery";
const char* const kName = "Ann Example";

// The server's own sentences, as the app passes them on.
const char* const kEnterEmailCode = "Enter the code we emailed you.";
// These sentences are compared whole. Where the app still wants a code, the expected answer is a
// prefix such as "[email-code] " or "[code] " followed by one of them.
const char* const kWrongEmailCode = "That code isn't right or has expired. Use the newest code we emailed you.";
const char* const kEnterTwoStepCode = "Enter the 6-digit code from your authenticator app.";
const char* const kWrongTwoStepCode =
    "That code didn't work. Try the newest code from your authenticator app, or a backup code.";
const char* const kWrongEmailOrPassword = "The email or password isn't right.";
const char* const kWrongResetCode = "That code isn't right or has expired. Ask for a new one.";
const char* const kNotYourPassword = "That isn't your Wendrosil password.";
const char* const kTooManyTries = "Too many tries. Wait 15 minutes and try again.";

// Unix time from the wall clock, because the codes of an authenticator app are counted in
// 30-second steps since the epoch.
std::int64_t now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A file that can't be opened reads as an empty string, not as an error, so a search that must
// find nothing needs a separate check that something was read.
std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Another computer: the program in browser mode, pointed at the same server.
class OtherComputer {
 public:
  // A constructor can't use the ASSERT macros, which return from the function, so a program that
  // doesn't start is reported by throwing.
  explicit OtherComputer(const AccountServerProcess& server)
      : home_(testing_support::make_temp_dir("other-computer")),
        process_(testing_support::program_path(), home_,
                 {{"--account-server", server.url(), "--account-server-ca", server.ca_file().string()}, true}) {
    if (!process_.start()) throw std::runtime_error("the other computer's program didn't start");
  }
  // The process is killed first so that it can't write into the folder while it is being removed.
  // The error_code overload keeps a failed removal from throwing out of a destructor.
  ~OtherComputer() {
    process_.kill();
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
  }
  ServeProcess::Reply call(const std::string& name, const json& args = json::object()) {
    return process_.call(name, args);
  }
  // Fields in extra are merged over the two fixed ones, so {"code", ...} adds a second step and an
  // "email" there would replace kEmail.
  ServeProcess::Reply sign_in(const std::string& password, json extra = json::object()) {
    json args = {{"email", kEmail}, {"password", password}};
    args.update(extra);
    return call("account_sign_in", args);
  }
  ServeProcess::Reply get_me() {
    return call("server_request", {{"method", "GET"}, {"path", "/api/me"}, {"body", nullptr}});
  }

 private:
  // Declared before process_, whose initializer takes this path; members are built in declaration
  // order.
  std::filesystem::path home_;
  ServeProcess process_;
};

// Googletest builds a new fixture object for each test, so each test has its own server process,
// application and list of events. The helpers act as the first computer: they run the app's
// commands, while keyring_token and the server object look at the results from outside the app.
class OnlineAccount : public ::testing::Test {
 protected:
  explicit OnlineAccount(AccountServerProcess::Options options = {}) : server(options) {}

  void SetUp() override {
    testing_support::use_keyring_session();
    // With the in-memory fallback the keyring checks would pass without the token ever having
    // reached a real keyring.
    ASSERT_FALSE(platform::keyring_is_in_memory());
    app->account_server_ca = server.ca_file().string();
    ASSERT_TRUE(account::use_account_server(*app, server.url()));
    // The handler takes the same lock as events_named, so an event may arrive on another thread
    // while a test is reading the list.
    app->events.attach([this](const std::string& name, const json& payload) {
      std::lock_guard lock(events_mutex);
      events.emplace_back(name, payload);
    });
  }
  // Runs after a failed ASSERT in the test body too, so a token left in the keyring by a test that
  // stopped early is still signed out. The answer is ignored because some tests end signed out
  // already.
  void TearDown() override { call("account_sign_out"); }

  app_state::Answer call(const std::string& name, json args = json::object()) {
    return *testing_support::call_command(*app, name, std::move(args));
  }
  app_state::Answer sign_in(const std::string& password = kPassword, json extra = json::object()) {
    json args = {{"email", kEmail}, {"password", password}};
    args.update(extra);
    return call("account_sign_in", args);
  }
  // The default body is a JSON null, which is what requests without a body pass to the forwarder.
  app_state::Answer request(const std::string& method, const std::string& path, json body = nullptr) {
    return call("server_request", {{"method", method}, {"path", path}, {"body", std::move(body)}});
  }
  // An account whose address is confirmed, and this computer signed in to it.
  void sign_up_and_confirm() {
    // Signing up takes two calls of the same command: the first registers the account and is
    // answered with the request for the mailed code, the second repeats e-mail and password with
    // that code. A failing ASSERT leaves only this helper, and the calling test runs on.
    ASSERT_EQ(sign_in(kPassword, {{"name", kName}, {"termsVersion", "2026-12-08"}}).value,
              std::string(sign_in::kEmailCodePrefix) + kEnterEmailCode);
    auto code = server.newest_code(kEmail);
    ASSERT_TRUE(code);
    auto signed_in = sign_in(kPassword, {{"emailCode", *code}});
    ASSERT_TRUE(signed_in.ok) << signed_in.value;
  }
  // Turns two-step sign-in on through the forwarder; answers the secret and
  // the backup codes.
  std::pair<std::string, std::vector<std::string>> turn_on_two_step() {
    // The server hands out the secret first and switches two-step on only when a code computed
    // from it comes back. That confirmation uses up the code of the current 30-second step. EXPECT
    // is used here because ASSERT can't be used in a function that returns a value.
    auto started = request("POST", "/api/me/two-factor", {{"password", kPassword}});
    EXPECT_TRUE(started.ok) << started.value;
    const std::string secret = started.value["data"]["secret"];
    EXPECT_TRUE(started.value["data"]["uri"].get<std::string>().starts_with("otpauth://totp/"));
    auto confirmed =
        request("POST", "/api/me/two-factor/confirm", {{"code", testing_support::totp_code(secret, now_seconds())}});
    EXPECT_TRUE(confirmed.ok) << confirmed.value;
    EXPECT_EQ(confirmed.value["user"]["two_factor"], true);
    return {secret, confirmed.value["data"]["recovery_codes"].get<std::vector<std::string>>()};
  }
  std::optional<std::string> keyring_token() {
    // The entry is looked up from the server address and e-mail given here, not from the saved
    // account, which no longer holds an e-mail after a sign-out.
    const account::AccountConfig config{server.url(), kEmail, std::nullopt};
    auto stored = platform::read_keyring_item(*account::sign_in_entry(*app, config));
    EXPECT_TRUE(stored) << stored.failure().message;
    // No item and a failed read both come back as nullopt; the EXPECT above tells them apart by
    // failing the test on a read error.
    return stored ? *stored : std::nullopt;
  }
  std::vector<json> events_named(const std::string& name) {
    std::lock_guard lock(events_mutex);
    std::vector<json> found;
    for (const auto& [event, payload] : events)
      if (event == name) found.push_back(payload);
    return found;
  }

  // Members are destroyed in reverse order: the application goes first, while the event list, its
  // mutex and the server still exist. Moving app up would let its handler outlive the list it
  // writes to.
  AccountServerProcess server;
  std::mutex events_mutex;
  std::vector<std::pair<std::string, json>> events;
  testing_support::TestApp app;
};

TEST_F(OnlineAccount, SignUpConfirmsTheEmailWithTheMailedCodeThenSignsInAndFillsInTheName) {
  // Nine characters, one of them two bytes long: refused before any request.
  EXPECT_EQ(sign_in("pässword1", {{"name", kName}}).value, sign_in::kPasswordTooShortText);
  // The server's request log and mail count show that the length check happens in the app:
  // "pässword1" is 9 characters but 10 bytes, so counting bytes would give a different length.
  EXPECT_EQ(server.requests_logged("POST", "/api/auth/register"), 0u);
  EXPECT_EQ(server.mails_to(kEmail), 0u);

  EXPECT_EQ(sign_in(kPassword, {{"name", kName}, {"termsVersion", "2026-12-08"}}).value,
            std::string("[email-code] ") + kEnterEmailCode);
  // Until the mailed code is confirmed, no e-mail is saved, so the computer doesn't count as
  // signed in.
  EXPECT_FALSE(account::load_account_config(*app).email);
  const auto code = server.newest_code(kEmail);
  ASSERT_TRUE(code);
  EXPECT_EQ(code->size(), 6u);

  // A wrong code is the server's sentence, still asking for the e-mailed code.
  const std::string wrong = *code == "000000" ? "111111" : "000000";
  // The right code still works after this one wrong try, as the next sign-in shows.
  EXPECT_EQ(sign_in(kPassword, {{"emailCode", wrong}}).value, std::string("[email-code] ") + kWrongEmailCode);

  auto answer = sign_in(kPassword, {{"emailCode", *code}});
  ASSERT_TRUE(answer.ok) << answer.value;
  // ordered_json compares objects with their keys in order, so this fixes the order of the fields
  // as well as their values.
  EXPECT_EQ(answer.value,
            (json{{"server_url", server.url()}, {"signed_in", true}, {"email", kEmail}, {"name", kName}}));
  EXPECT_EQ(you::you_name(app->folders.data), kName);
  // Comparing with a one-element list also proves that the event was sent once, with the bare name
  // as its payload.
  EXPECT_EQ(events_named("name-filled"), std::vector<json>{json(kName)});
  EXPECT_TRUE(keyring_token());
  // The token never reaches the account file.
  EXPECT_EQ(file_bytes(app.data_folder() / "account.json").find(*keyring_token()), std::string::npos);

  // The account's user record, through the forwarder.
  auto me = request("GET", "/api/me");
  ASSERT_TRUE(me.ok) << me.value;
  EXPECT_EQ(me.value["user"]["email"], kEmail);
  EXPECT_EQ(me.value["user"]["terms_accepted"], "2026-12-08");

  // Signing out ends the token on the server as well.
  const std::string token = *keyring_token();
  // The token was copied before this call because the sign-out removes it from the keyring. The
  // copy is then sent through server_json, which takes the token as an argument, so the 401 comes
  // from the server and not from the app having nothing to send.
  ASSERT_TRUE(call("account_sign_out").ok);
  EXPECT_EQ(keyring_token(), std::nullopt);
  EXPECT_EQ(call("account_status").value["signed_in"], false);
  auto reply = account::server_json(*app, account::load_account_config(*app), "GET", "/api/me", token, nullptr);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 401);
}

TEST_F(OnlineAccount, ANameAlreadyInYouJsonStaysAndNoNameFilledIsSent) {
  // Written before the sign-up, because the sign-in is the moment at which an empty name would be
  // filled in.
  ASSERT_TRUE(you::write_you_settings(app->folders.data, {{"name", "Robert"}}));
  sign_up_and_confirm();
  EXPECT_EQ(you::you_name(app->folders.data), "Robert");
  EXPECT_TRUE(events_named("name-filled").empty());
}

TEST_F(OnlineAccount, TwoStepSignInAsksAnotherComputerForTheCodeThenTakesARightOneAndABackupCodeOnce) {
  sign_up_and_confirm();
  auto [secret, backup_codes] = turn_on_two_step();
  ASSERT_EQ(backup_codes.size(), 10u);

  OtherComputer other(server);
  EXPECT_EQ(other.sign_in(kPassword).value, std::string("[code] ") + kEnterTwoStepCode);
  // At second 1000 the step is 1000 / 30 = 33, and the code for second 1030 belongs to step 34.
  // The sign-in below relies on the server taking a code one step ahead of its clock.
  const std::string right = testing_support::totp_code(secret, now_seconds() + 30);
  // The fixed wrong code would be right once in a million runs; the second value covers that case.
  const std::string wrong = right == "000000" ? "111111" : "000000";
  EXPECT_EQ(other.sign_in(kPassword, {{"code", wrong}}).value, std::string("[code] ") + kWrongTwoStepCode);
  // The next step's code: the one of this step went to turning two-step on.
  auto signed_in = other.sign_in(kPassword, {{"code", right}});
  ASSERT_TRUE(signed_in.ok) << signed_in.value;
  EXPECT_EQ(signed_in.value["signed_in"], true);

  ASSERT_TRUE(other.call("account_sign_out").ok);
  // The same backup code is tried twice with a sign-out in between: the first use signs in, the
  // second is refused with the same sentence as a wrong authenticator code.
  EXPECT_TRUE(other.sign_in(kPassword, {{"code", backup_codes[0]}}).ok);
  ASSERT_TRUE(other.call("account_sign_out").ok);
  EXPECT_EQ(other.sign_in(kPassword, {{"code", backup_codes[0]}}).value, std::string("[code] ") + kWrongTwoStepCode);

  // A reset asks for the second step too, and completes with it.
  ASSERT_TRUE(other.call("account_forgot_password", {{"email", kEmail}}).ok);
  json reset = {{"email", kEmail}, {"resetCode", *server.newest_code(kEmail)}, {"password", "a reset password here"},
                {"code", nullptr}};
  // The right reset code without a second step must not be used up, since the same code is sent
  // again below with a backup code added. That is backup_codes[1], because the first one is
  // already spent.
  EXPECT_EQ(other.call("account_reset_password", reset).value, std::string("[code] ") + kEnterTwoStepCode);
  reset["code"] = backup_codes[1];
  auto reset_in = other.call("account_reset_password", reset);
  ASSERT_TRUE(reset_in.ok) << reset_in.value;
  EXPECT_EQ(reset_in.value["signed_in"], true);
}

TEST_F(OnlineAccount, APasswordChangeSignsTheOtherComputerOutAndKeepsThisOneAndTheKeyPair) {
  sign_up_and_confirm();
  OtherComputer other(server);
  ASSERT_TRUE(other.sign_in(kPassword).ok);
  // Taken before the password change, so that the end of the test can compare it with what the
  // other computer opens using the new password.
  const auto fingerprint = call("account_key_fingerprint").value;
  ASSERT_TRUE(fingerprint.is_string());

  const std::string new_password = "a brand new password";
  // "too short" has 9 characters, the same length as the password refused at sign-up.
  EXPECT_EQ(call("account_change_password", {{"currentPassword", kPassword}, {"password", "too short"}}).value,
            sign_in::kPasswordTooShortText);
  EXPECT_EQ(call("account_change_password", {{"currentPassword", "not the password"}, {"password", new_password}})
                .value,
            kNotYourPassword);
  auto changed = call("account_change_password", {{"currentPassword", kPassword}, {"password", new_password}});
  ASSERT_TRUE(changed.ok) << changed.value;

  // The change ended the other computer's token, while the request from this computer two lines
  // below still goes through.
  EXPECT_EQ(other.get_me().value, account::kSignedOutText);
  EXPECT_EQ(other.call("account_status").value["signed_in"], false);
  EXPECT_TRUE(request("GET", "/api/me").ok);

  // The other computer signs in with the new password and opens the same
  // pair, re-locked with it on the server.
  EXPECT_EQ(other.sign_in(kPassword).value, kWrongEmailOrPassword);
  ASSERT_TRUE(other.sign_in(new_password).ok);
  EXPECT_EQ(other.call("account_key_fingerprint").value, fingerprint);
}

TEST_F(OnlineAccount, AResetWithTheMailedCodeSignsThisComputerInAndEveryOtherOut) {
  sign_up_and_confirm();
  OtherComputer other(server);
  ASSERT_TRUE(other.sign_in(kPassword).ok);
  ASSERT_TRUE(call("account_sign_out").ok);

  // The same answer for an address without an account, and no e-mail.
  EXPECT_EQ(call("account_forgot_password", {{"email", "nobody@example.com"}}).value, sign_in::kCodeSentText);
  EXPECT_EQ(server.mails_to("nobody@example.com"), 0u);
  // The sign-up has already mailed a code to this address. Checking for exactly one more mail
  // makes sure that newest_code returns the reset code and not the earlier one.
  const size_t mails = server.mails_to(kEmail);
  EXPECT_EQ(call("account_forgot_password", {{"email", " ann@example.com "}}).value, sign_in::kCodeSentText);
  ASSERT_EQ(server.mails_to(kEmail), mails + 1);
  const std::string code = *server.newest_code(kEmail);

  const std::string new_password = "a reset password here";
  auto reset = [&](const std::string& reset_code, const std::string& password) {
    return call("account_reset_password",
                {{"email", kEmail}, {"resetCode", reset_code}, {"password", password}, {"code", nullptr}});
  };
  // "nine char" is 9 characters long and is refused before a request is made, so the mailed code
  // isn't touched.
  EXPECT_EQ(reset(code, "nine char").value, sign_in::kPasswordTooShortText);
  EXPECT_EQ(server.requests_logged("POST", "/api/auth/reset-password"), 0u);
  EXPECT_EQ(reset(code == "000000" ? "111111" : "000000", new_password).value, kWrongResetCode);
  // The spaces stand for a code pasted with its surroundings; they are trimmed before the code is
  // compared. The code has also survived the wrong try above.
  auto signed_in = reset(" " + code + " ", new_password);
  ASSERT_TRUE(signed_in.ok) << signed_in.value;
  EXPECT_EQ(signed_in.value["signed_in"], true);
  EXPECT_TRUE(request("GET", "/api/me").ok);
  EXPECT_EQ(other.get_me().value, account::kSignedOutText);
  EXPECT_TRUE(other.sign_in(new_password).ok);
}

TEST_F(OnlineAccount, TheEleventhFailedTryIsHeldBackEvenWithTheRightPassword) {
  sign_up_and_confirm();
  ASSERT_TRUE(call("account_sign_out").ok);
  // Tries 0 to 9 are ten failures, each still answered as a wrong password. The next try is
  // refused although its password is right, so the limit doesn't depend on what is typed.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(sign_in("wrong password " + std::to_string(i)).value, kWrongEmailOrPassword);
  EXPECT_EQ(sign_in(kPassword).value, kTooManyTries);
  EXPECT_FALSE(account::load_account_config(*app).email);
}

TEST_F(OnlineAccount, TheForwarderSendsTheLoginKeyForATypedPasswordAndOnlyListedRoutes) {
  sign_up_and_confirm();
  // Refused before anything is sent.
  const size_t before = server.requests_logged("GET", "/api/me/");
  // Routes are matched exactly: the slash at the end is enough to make a listed path an unlisted
  // one.
  EXPECT_EQ(request("GET", "/api/me/").value, account::kNotAServerRouteText);
  EXPECT_EQ(request("GET", "/api/sync/ref-1/people/7/key").value, account::kNotAServerRouteText);
  EXPECT_EQ(server.requests_logged("GET", "/api/me/"), before);

  // Characters after the "?" don't matter; the query is sent.
  auto interest = request("GET", "/api/interest?x=..%2F//");
  EXPECT_TRUE(interest.ok) << interest.value;
  // This path passes the app's list, so its answer is a different sentence from the one for
  // unlisted routes.
  EXPECT_EQ(request("GET", "/api/bank/connections").value, "This server doesn't offer that yet.");

  // The typed password is replaced by its login key, which the server checks.
  EXPECT_EQ(request("DELETE", "/api/me", {{"password", "not the password"}, {"code", nullptr}}).value,
            kNotYourPassword);
  auto deleted = request("DELETE", "/api/me", {{"password", kPassword}, {"code", nullptr}});
  ASSERT_TRUE(deleted.ok) << deleted.value;
  // The account is gone: its token with it.
  EXPECT_EQ(request("GET", "/api/me").value, account::kSignedOutText);
  EXPECT_EQ(keyring_token(), std::nullopt);
}

TEST_F(OnlineAccount, FeedbackGoesSignedInOrNotWithTheSystemsName) {
  // An e-mail of blanks counts as none and the message still goes out, whereas a message of blanks
  // is refused in the next call. That is why the table holds two rows at the end and not three.
  auto signed_out = call("send_feedback", {{"message", "Hello from nobody"}, {"email", "  "}});
  ASSERT_TRUE(signed_out.ok) << signed_out.value;
  EXPECT_EQ(call("send_feedback", {{"message", "   "}, {"email", nullptr}}).value, "Write a message first.");
  sign_up_and_confirm();
  ASSERT_TRUE(call("send_feedback", {{"message", "Hello from Ann"}, {"email", "ann@example.com"}}).ok);

  sqlite3* db = nullptr;
  // Opened read-only because the server is still running on this database.
  ASSERT_EQ(sqlite3_open_v2(server.database().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* rows = nullptr;
  // The first column tells whether the feedback is tied to an account. A missing e-mail is turned
  // into an empty string, because sqlite3_column_text gives a null pointer for NULL and the loop
  // below builds a string from it.
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "SELECT user_id IS NOT NULL, coalesce(email, ''), message, version, system "
                               "FROM feedback ORDER BY id",
                               -1, &rows, nullptr),
            SQLITE_OK);
  std::vector<json> found;
  while (sqlite3_step(rows) == SQLITE_ROW) {
    json row = json::array();
    row.push_back(sqlite3_column_int(rows, 0) == 1);
    for (int column = 1; column < 5; ++column)
      row.push_back(reinterpret_cast<const char*>(sqlite3_column_text(rows, column)));
    found.push_back(row);
  }
  // The statement must be finalized first: sqlite3_close refuses to close a connection that still
  // has one open.
  sqlite3_finalize(rows);
  sqlite3_close(db);
  const std::string system = account::feedback_system_text();
  EXPECT_TRUE(system == "linux" || system.starts_with("Linux ")) << system;
  EXPECT_EQ(found, (std::vector<json>{{false, "", "Hello from nobody", app->config.version, system},
                                      {true, "ann@example.com", "Hello from Ann", app->config.version, system}}));
}

TEST_F(OnlineAccount, TheServersDatabaseHoldsArgon2idHashesAndNoPasswordLoginKeyOrToken) {
  sign_up_and_confirm();
  const std::string token = *keyring_token();
  // Changing the password makes the server store a second hash, so the search below covers both
  // the old and the new password with their login keys.
  const std::string new_password = "a brand new password";
  ASSERT_TRUE(call("account_change_password", {{"currentPassword", kPassword}, {"password", new_password}}).ok);

  std::string stored;
  // In write-ahead mode recent changes can sit in the -wal file before they reach the main one, so
  // both are searched.
  for (const char* name : {"server.db", "server.db-wal"}) stored += file_bytes(server.data_folder() / name);
  ASSERT_FALSE(stored.empty());
  // Encoded Argon2id hashes begin with this marker. Finding it shows that the bytes read do
  // include the stored hashes, which gives the searches below their meaning.
  EXPECT_NE(stored.find("$argon2id$"), std::string::npos);
  for (const std::string& secret : {std::string(kPassword), new_password, account::login_key(kEmail, kPassword),
                                    account::login_key(kEmail, new_password), token})
    EXPECT_EQ(stored.find(secret), std::string::npos) << "found a secret in the server's database";
}

TEST_F(OnlineAccount, SignedRequestsAnswerValuesBytesOrOneSentence) {
  EXPECT_EQ(account::send_signed_json(*app, "GET", "/api/me", nullptr).error(), account::kSignInFirstText);
  EXPECT_EQ(account::server_bytes(*app, "GET", "/api/me", std::nullopt).error(), account::kSignInFirstText);
  sign_up_and_confirm();

  auto me = account::send_signed_json(*app, "GET", "/api/me", nullptr);
  ASSERT_TRUE(me) << me.error();
  EXPECT_EQ((*me)["user"]["name"], kName);
  const json no_message = {{"message", ""}};
  // The same empty message is sent twice to compare the two forms: send_signed_json turns the
  // refusal into its sentence, and the any_status form hands back the 422 as a normal reply.
  EXPECT_EQ(account::send_signed_json(*app, "POST", "/api/feedback", &no_message).error(), "Write a message first.");
  auto any = account::send_signed_json_any_status(*app, "POST", "/api/feedback", &no_message);
  ASSERT_TRUE(any) << any.error();
  EXPECT_EQ(any->status, 422);
  // The space would split the request line of HTTP, so a method like this is refused as invalid.
  EXPECT_EQ(account::send_signed_json(*app, "GET /x", "/api/me", nullptr).error(), account::kInvalidMethodText);

  auto bytes = account::server_bytes(*app, "GET", "/api/me", std::nullopt);
  ASSERT_TRUE(bytes) << bytes.error();
  EXPECT_EQ(bytes->status, 200);
  EXPECT_EQ(bytes->sequence, std::nullopt);
  EXPECT_EQ(json::parse(bytes->bytes)["user"]["email"], kEmail);

  // Signed out elsewhere (the account's password reset): every form says so
  // and forgets the token.
  ASSERT_TRUE(call("account_forgot_password", {{"email", kEmail}}).ok);
  // This goes to the server directly, past the app, which therefore isn't told that its token has
  // ended. Without the app's command in between, the body needs the server's field name reset_code
  // and a password already turned into its login key.
  const json reset = {{"email", kEmail}, {"reset_code", *server.newest_code(kEmail)},
                      {"password", account::login_key(kEmail, "another password")}};
  ASSERT_EQ(server.send("POST", "/api/auth/reset-password", reset).first, 200);
  EXPECT_EQ(account::server_bytes(*app, "GET", "/api/me", std::string("x")).error(), account::kSignedOutText);
  EXPECT_EQ(keyring_token(), std::nullopt);
}

TEST_F(OnlineAccount, TransportFailuresAreOneSentence) {
  sign_up_and_confirm();
  EXPECT_EQ(request("GET /x", "/api/me").value, account::kInvalidMethodText);
  // Without the server's own certificate it is not trusted.
  app->account_server_ca = std::nullopt;
  EXPECT_EQ(request("GET", "/api/me").value, account::kUnreachableText);
  app->account_server_ca = server.ca_file().string();

  const std::string token = *keyring_token();
  // Plain http is refused for its address, while https to a port where nothing listens fails as
  // unreachable.
  for (auto [url, text] : {std::pair{std::string("http://127.0.0.1:1"), account::kServerAddressText},
                           std::pair{std::string("https://127.0.0.1:1"), account::kUnreachableText}}) {
    const account::AccountConfig elsewhere{url, kEmail, std::nullopt};
    ASSERT_TRUE(account::save_account_config(*app, elsewhere));
    // The token is cached for the other address as well, so the request gets past the sign-in
    // check and fails in the transport. It is taken out again at the end of each round.
    account::cache_sign_in_token(elsewhere, token);
    EXPECT_EQ(request("GET", "/api/me").value, text) << url;
    account::cache_sign_in_token(elsewhere, std::nullopt);
  }
  // Points the app back at the real server, so the sign-out in TearDown applies to the account
  // this test signed in to.
  ASSERT_TRUE(account::save_account_config(*app, {server.url(), kEmail, kName}));
}

class OnlineAccountShortTokens : public OnlineAccount {
 protected:
  // Long enough that a busy machine's sign-up uses the token again within it:
  // the account key set-up after the sign-in works locally for seconds (far
  // longer in the sanitizer build) before it sends the keys. The test then
  // lets it lapse.
  OnlineAccountShortTokens() : OnlineAccount({.token_lifetime_seconds = kLifetimeSeconds}) {}
  static constexpr int kLifetimeSeconds = 30;
};

TEST_F(OnlineAccountShortTokens, ATokenIdlePastItsLifetimeSignsOutAndLeavesTheKeyring) {
  sign_up_and_confirm();
  // Using the token restarts its idle time, so the wait below is measured from here: 30 + 2 = 32
  // seconds, two more than the lifetime.
  ASSERT_TRUE(request("GET", "/api/me").ok);
  std::this_thread::sleep_for(std::chrono::seconds(kLifetimeSeconds + 2));
  EXPECT_EQ(request("GET", "/api/me").value, account::kSignedOutText);
  EXPECT_EQ(keyring_token(), std::nullopt);
  EXPECT_EQ(call("account_status").value["signed_in"], false);
}

// Uses no fixture and no keyring, since the sign-up information can be asked for without an
// account. Choosing the server succeeds before its certificate is known; only the request fails,
// and setting the certificate file afterwards is enough for the next one to pass.
TEST(OnlineAccountAddress, AServerOnlyTheTestTrustsIsUnreachableWithoutItsCertificate) {
  AccountServerProcess server;
  testing_support::TestApp app;
  ASSERT_TRUE(account::use_account_server(*app, server.url()));
  EXPECT_EQ(testing_support::call_command(*app, "account_signup_info")->value, account::kUnreachableText);
  app->account_server_ca = server.ca_file().string();
  EXPECT_EQ(testing_support::call_command(*app, "account_signup_info")->value, (json{{"invite_required", false}}));
}

}  // namespace online_account_checks
