#include "keys/set_up.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "account/account_config.hpp"
#include "account/login_key.hpp"
#include "account/sign_in.hpp"
#include "keys/account_key.hpp"
#include "keys/account_keys.hpp"
#include "keys/seal.hpp"
#include "platform/keyring.hpp"
#include "testing/account_server.hpp"
#include "testing/keyring_session.hpp"
#include "testing/test_app.hpp"

namespace set_up_checks {

using json = nlohmann::ordered_json;

const char* const kEmail = "ann@example.com";
const char* const kPassword = "correct horse battery";

// Gives a locked pair the form the server stores, so a test can plant a copy under any password it
// likes. Missing parts become null, as in the real upload.
json as_json(const keys::AccountKeys& keys) {
  auto text = [](const std::optional<std::string>& value) { return value ? json(*value) : json(nullptr); };
  return {{"public_key", text(keys.public_key)},
          {"private_key_locked", text(keys.private_key_locked)},
          {"private_key_salt", text(keys.private_key_salt)},
          {"pq_public_key", text(keys.pq_public_key)},
          {"pq_private_key_locked", text(keys.pq_private_key_locked)}};
}

std::size_t uploads_of(const testing_support::StandInAccountServer& server) {
  std::size_t count = 0;
  // The comparison adds 1 for a match and 0 otherwise. An upload counts whatever the server
  // answered.
  for (const auto& request : server.requests()) count += request.method == "PUT" && request.path == "/api/me/keys";
  return count;
}

// pq stays empty, as in a pair made without an ML-KEM part.
keys::AccountKey x25519_only_key() {
  keys::AccountKey key;
  cipher::random_bytes(key.x25519);
  return key;
}

// Signing in and setting up the account key pair against the stand-in
// account server on loopback, with the pair in a real gnome-keyring on a
// private session bus. Signing out deletes this computer's copy, so signing
// in again is what a second computer does.
class StandInAccountKeySetUp : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::use_keyring_session();
    // With a keyring held in memory the tests would pass without touching the real one, so the
    // fixture stops here.
    ASSERT_FALSE(platform::keyring_is_in_memory());
    // The server's certificate authority has to be known before the app is pointed at its address
    // on the next line.
    app->account_server_ca = server.ca_file().string();
    ASSERT_TRUE(account::use_account_server(*app, server.url()));
    server.add_user(kEmail, kPassword, "Ann");
  }
  // Deletes the pair from the keyring, so that none is left over for the next test.
  void TearDown() override { call("account_sign_out"); }

  app_state::Answer call(const std::string& name, json args = json::object()) {
    return *testing_support::call_command(*app, name, std::move(args));
  }
  app_state::Answer sign_in(json extra = json::object()) {
    json args = {{"email", kEmail}, {"password", kPassword}};
    // Values in extra win over the defaults, so a test can add a code or override a field.
    args.update(extra);
    return call("account_sign_in", args);
  }
  // Without a "replace" argument the command may replace a server pair it can't open; {"replace",
  // false} makes it stop instead.
  app_state::Answer set_up_key(json extra = json::object()) {
    json args = {{"password", kPassword}};
    args.update(extra);
    return call("account_set_up_key", args);
  }

  // This computer's keyring value for the account.
  std::optional<std::string> local_value() {
    auto entry = keys::account_key_entry(*app, account::load_account_config(*app));
    if (!entry) return std::nullopt;
    auto stored = platform::read_keyring_item(*entry);
    EXPECT_TRUE(stored) << stored.error();
    return stored ? *stored : std::nullopt;
  }
  std::optional<keys::AccountKey> local_key() { return keys::current_account_key(*app); }
  // Unlike signing out, this keeps the sign-in, so set_up_key can run straight afterwards with no
  // local pair.
  void forget_local_key() {
    ASSERT_TRUE(platform::delete_keyring_item(*keys::account_key_entry(*app, account::load_account_config(*app))));
  }

  keys::AccountKeys server_keys() { return keys::read_account_keys(server.user_keys(kEmail)); }
  // The parsed upload bodies in the order they were sent, including those answered with 409.
  std::vector<json> uploads() {
    std::vector<json> found;
    for (const auto& request : server.requests())
      if (request.method == "PUT" && request.path == "/api/me/keys") found.push_back(json::parse(request.body));
    return found;
  }

  // Declared before the app, so it is destroyed after it and outlives whatever the app still
  // holds.
  testing_support::StandInAccountServer server;
  testing_support::TestApp app;
};

TEST_F(StandInAccountKeySetUp, TheFirstSignInMakesAPairUploadsItAsNewAndKeepsItInTheKeyring) {
  ASSERT_TRUE(sign_in().ok);
  const auto sent = uploads();
  ASSERT_EQ(sent.size(), 1u);
  std::vector<std::string> names;
  // The ordered JSON type keeps the order of the received text, so comparing the names also checks
  // their order in the body.
  for (const auto& [name, value] : sent[0].items()) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"code", "password", "pq_private_key_locked", "pq_public_key",
                                             "private_key_locked", "private_key_salt", "public_key", "replace"}));
  // The server had no keys at all, the one case in which an upload doesn't claim to replace
  // anything.
  EXPECT_EQ(sent[0]["replace"], false);
  EXPECT_EQ(sent[0]["code"], nullptr);
  // The server is sent the derived login key, never the password itself.
  EXPECT_EQ(sent[0]["password"], account::login_key(kEmail, kPassword));

  const auto value = local_value();
  ASSERT_TRUE(value);
  EXPECT_EQ(value->size(), 3244u);
  const auto local = local_key();
  ASSERT_TRUE(local && local->has_post_quantum());
  const keys::AccountKeys server_copy = server_keys();
  EXPECT_EQ(server_copy.public_key, keys::public_key_base64(*local));
  EXPECT_EQ(server_copy.pq_public_key, keys::encapsulation_key_base64(local->pq));
  // The server copy opens with the password to this very pair.
  auto opened = keys::unlock_account_keys(server_copy, kPassword);
  ASSERT_TRUE(opened.x25519 && opened.pq);
  EXPECT_TRUE(std::equal(local->x25519.begin(), local->x25519.end(), opened.x25519->bytes().begin()));
  EXPECT_EQ(*opened.pq, local->pq);

  // The fingerprint shown by the app is checked against the server's public key, not the local
  // one, so it proves both sides agree.
  EXPECT_EQ(call("account_key_fingerprint").value, *keys::key_fingerprint(*server_copy.public_key));
  EXPECT_EQ(call("account_key_post_quantum").value, true);
  // After signing out there is no local pair, so the fingerprint turns to null and the
  // post-quantum answer to false.
  ASSERT_TRUE(call("account_sign_out").ok);
  EXPECT_EQ(call("account_key_fingerprint").value, nullptr);
  EXPECT_EQ(call("account_key_post_quantum").value, false);
}

TEST_F(StandInAccountKeySetUp, AnotherComputerOpensTheServerCopyUploadsNothingAndKeepsTheSamePair) {
  ASSERT_TRUE(sign_in().ok);
  const auto first = local_value();
  ASSERT_TRUE(call("account_sign_out").ok);
  EXPECT_EQ(local_value(), std::nullopt) << "signing out deletes this computer's copy";

  ASSERT_TRUE(sign_in().ok);
  // Still the upload of the first sign-in: both parts opened with the password, so the plan asked
  // for none.
  EXPECT_EQ(uploads().size(), 1u);
  // Compares the whole stored text, so a pair with even one new part would fail.
  EXPECT_EQ(local_value(), first);
  // The explicit set-up finds nothing to do either.
  ASSERT_TRUE(set_up_key().ok);
  EXPECT_EQ(uploads().size(), 1u);
}

TEST_F(StandInAccountKeySetUp, AServerCopyWithoutAnMlKemPartGetsOneAndKeepsItsX25519Key) {
  ASSERT_TRUE(sign_in().ok);
  const keys::AccountKey old_pair = x25519_only_key();
  // Swaps the pair made by the sign-in for an older one with no ML-KEM part. The local pair no
  // longer matches it and is dropped as well, which leaves a new ML-KEM part as the only way on.
  server.set_user_keys(kEmail, as_json(keys::lock_account_keys(old_pair, kPassword)));
  forget_local_key();

  auto answer = set_up_key();
  ASSERT_TRUE(answer.ok) << answer.value;
  // One upload from the sign-in and one from this set-up. The second says it replaces, because the
  // server already had a public key, although that key stays the same.
  ASSERT_EQ(uploads().size(), 2u);
  EXPECT_EQ(uploads().back()["replace"], true);
  EXPECT_EQ(server_keys().public_key, keys::public_key_base64(old_pair));
  const auto local = local_key();
  ASSERT_TRUE(local && local->has_post_quantum());
  EXPECT_EQ(local->x25519, old_pair.x25519);
  EXPECT_EQ(server_keys().pq_public_key, keys::encapsulation_key_base64(local->pq));
}

TEST_F(StandInAccountKeySetUp, AfterThePasswordChangedElsewhereThisComputersPairIsLockedWithTheNewOne) {
  ASSERT_TRUE(sign_in().ok);
  const auto pair = local_key();
  ASSERT_TRUE(pair);
  // The server copy is still locked with an older password.
  server.set_user_keys(kEmail, as_json(keys::lock_account_keys(*pair, "an older password")));

  auto answer = set_up_key();
  ASSERT_TRUE(answer.ok) << answer.value;
  ASSERT_EQ(uploads().size(), 2u);
  EXPECT_EQ(uploads().back()["replace"], true);
  const keys::AccountKeys server_copy = server_keys();
  EXPECT_EQ(server_copy.public_key, keys::public_key_base64(*pair));
  EXPECT_EQ(server_copy.pq_public_key, keys::encapsulation_key_base64(pair->pq));
  // Proves the upload changed the lock: the same pair now opens with the current password.
  auto opened = keys::unlock_account_keys(server_copy, kPassword);
  EXPECT_TRUE(opened.x25519 && opened.pq);
}

// After a sign-in, a server pair that neither the password nor this computer
// opens must stay: replacing it would cut every computer off from the books
// shared through it. Only the explicit set-up may replace it.
TEST_F(StandInAccountKeySetUp, TheQuietSetUpNeverReplacesAServerPairItCannotOpenTheExplicitOneDoes) {
  // Stands for a pair from elsewhere: its password is unknown here and this computer holds no
  // copy.
  const keys::AccountKey others = keys::make_account_key();
  const json their_copy = as_json(keys::lock_account_keys(others, "a password this computer never had"));
  server.set_user_keys(kEmail, their_copy);
  const cipher::Key company_key = cipher::random_key();
  // Sealed to the pair before it is replaced, to show at the end what the replacement costs.
  const auto sealed = keys::seal_for_self(others, company_key);
  ASSERT_TRUE(sealed);

  // The quiet set-up reports its failure on standard error alone, so that is where the test has to
  // look.
  testing::internal::CaptureStderr();
  ASSERT_TRUE(sign_in().ok) << "the sign-in itself succeeds";
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find(std::string("Wendrosil account keys: ") + keys::kNewKeysPrefix + keys::kKeptServerPairText +
                        "\n"),
            std::string::npos)
      << errors;
  EXPECT_TRUE(uploads().empty());
  // The server's copy is compared whole, as a partial overwrite would also lock others out.
  EXPECT_EQ(server.user_keys(kEmail), their_copy);
  EXPECT_EQ(local_value(), std::nullopt);

  // The account screen asks first without replacing, to say what new keys
  // would mean; then it asks for them.
  auto asked = set_up_key({{"replace", false}});
  ASSERT_FALSE(asked.ok);
  EXPECT_EQ(asked.value, std::string(keys::kNewKeysPrefix) + keys::kKeptServerPairText);
  EXPECT_TRUE(uploads().empty());
  EXPECT_EQ(local_value(), std::nullopt);

  auto answer = set_up_key();
  ASSERT_TRUE(answer.ok) << answer.value;
  // The first upload of this test: neither the sign-in nor the set-up with "replace" false sent
  // one.
  ASSERT_EQ(uploads().size(), 1u);
  EXPECT_EQ(uploads()[0]["replace"], true);
  const auto replacement = local_key();
  ASSERT_TRUE(replacement);
  EXPECT_NE(keys::public_key_base64(*replacement), keys::public_key_base64(others));
  EXPECT_EQ(server_keys().public_key, keys::public_key_base64(*replacement));
  // What was sealed to the old pair can't be opened with the new one.
  EXPECT_EQ(keys::open_sealed_key(*replacement, *sealed), std::nullopt);
}

TEST_F(StandInAccountKeySetUp, TheQuietSetUpKeepsAnMlKemPartItCannotOpenToo) {
  // The X25519 part opens with the password, the ML-KEM part (locked with
  // another password) doesn't, and this computer has no copy.
  const keys::AccountKey pair = keys::make_account_key();
  // Builds a mixed copy: the X25519 part is locked with the current password, while the two ML-KEM
  // fields are taken from a pair locked with another.
  keys::AccountKeys copy = keys::lock_account_keys(x25519_only_key(), kPassword);
  const keys::AccountKeys other_lock = keys::lock_account_keys(pair, "another password");
  copy.pq_public_key = other_lock.pq_public_key;
  copy.pq_private_key_locked = other_lock.pq_private_key_locked;
  server.set_user_keys(kEmail, as_json(copy));

  testing::internal::CaptureStderr();
  ASSERT_TRUE(sign_in().ok);
  EXPECT_NE(testing::internal::GetCapturedStderr().find(keys::kKeptServerPairText), std::string::npos);
  // One part that can't be opened is enough to stop the quiet set-up, and the part that did open
  // isn't sent either.
  EXPECT_TRUE(uploads().empty());

  ASSERT_TRUE(set_up_key().ok);
  ASSERT_EQ(uploads().size(), 1u);
  // The explicit set-up replaces just what it couldn't open. A new X25519 key here would lose what
  // was sealed to the old one for no reason.
  EXPECT_EQ(server_keys().public_key, copy.public_key) << "the X25519 part stays";
  EXPECT_NE(server_keys().pq_public_key, copy.pq_public_key);
}

TEST_F(StandInAccountKeySetUp, AConflictStartsOverOnceAndTwiceGivesUp) {
  // Answers the next upload with a conflict and no later one, so the second round goes through:
  // two uploads and a stored pair.
  server.answer_once("PUT", "/api/me/keys", 409, R"({"message":"Keys changed."})");
  ASSERT_TRUE(sign_in().ok);
  EXPECT_EQ(uploads().size(), 2u);
  ASSERT_TRUE(local_value());

  // With no keys on the server and none here, the set-up has to upload. Had the pair from the
  // sign-in stayed, it would open and the planned conflicts would never be met.
  server.set_user_keys(kEmail, json::object());
  forget_local_key();
  server.answer_once("PUT", "/api/me/keys", 409, R"({"message":"Keys changed."})");
  server.answer_once("PUT", "/api/me/keys", 409, R"({"message":"Keys changed."})");
  EXPECT_EQ(set_up_key().value, keys::kTwiceConflictedText);
  // Two from the sign-in and two from this set-up, which makes no third attempt.
  EXPECT_EQ(uploads().size(), 4u);
  // The keyring is written only after an accepted upload, so giving up leaves no pair the server
  // doesn't know.
  EXPECT_EQ(local_value(), std::nullopt);
}

TEST_F(StandInAccountKeySetUp, RefusalsAreTheServersSentenceAndATwoStepCodeIsAskedFor) {
  // Adds the same user again, now with a two-step code that the upload asks for too.
  server.add_user(kEmail, kPassword, "Ann", "123456");
  // Capturing keeps the expected failure line of the quiet set-up out of the test output.
  testing::internal::CaptureStderr();
  ASSERT_TRUE(sign_in({{"code", "123456"}}).ok);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(local_value(), std::nullopt) << "the quiet set-up had no code to give";

  // No code was passed, so the failure has the prefix that makes the app ask for one.
  EXPECT_EQ(set_up_key().value, "[code] Enter the code from your authenticator app.");
  auto answer = set_up_key({{"code", "123456"}});
  ASSERT_TRUE(answer.ok) << answer.value;
  EXPECT_EQ(uploads().back()["code"], "123456");
  EXPECT_TRUE(local_value());

  // A wrong code given is the server's sentence, with no prefix.
  server.set_user_keys(kEmail, json::object());
  EXPECT_EQ(set_up_key({{"code", "000000"}}).value, "Enter the code from your authenticator app.");
  // A failure to read ends the set-up in its first round, before anything is planned or uploaded.
  server.answer_once("GET", "/api/me/keys", 500, R"({"message":"Server Error"})");
  EXPECT_EQ(set_up_key().value, "The Wendrosil server had a problem (500). Try again in a minute.");
}

TEST_F(StandInAccountKeySetUp, WithoutASignInThereIsNothingToSetUp) {
  EXPECT_EQ(set_up_key().value, account::kSignInFirstText);
  // The missing sign-in is noticed before any request leaves the app.
  EXPECT_TRUE(server.requests().empty());
}

// The keyring's failure needs a process whose session bus has no Secret
// Service from the start (libsecret keeps its first connection), so the test
// runs itself again on such a bus. (A bus that isn't there at all is no
// failure: the keys then stay in memory.)
constexpr const char* kNoKeyringChild = "WENDROSIL_NO_KEYRING_CHILD";

// Does the fixture's work by hand, because its SetUp insists on a keyring that works. It signs in
// with a direct request to get a token, so no quiet set-up runs first and the one upload counted
// at the end belongs to the call under test.
void check_keyring_failure_is_the_account_key_text() {
  testing_support::StandInAccountServer server;
  testing_support::TestApp app;
  app->account_server_ca = server.ca_file().string();
  server.add_user(kEmail, kPassword, "Ann");
  const account::AccountConfig config{server.url(), kEmail, std::nullopt};
  json login = {{"email", kEmail}, {"password", account::login_key(kEmail, kPassword)}};
  auto signed_in = account::server_json(*app, config, "POST", "/api/auth/login", std::nullopt, &login);
  ASSERT_TRUE(signed_in && signed_in->status == 200);

  // The server has no keys yet, so the choice between replace and keep makes no difference here.
  auto done = keys::set_up_account_keys(*app, config, signed_in->value["token"].get<std::string>(), kPassword,
                                        std::nullopt, keys::UnopenedServerPart::replace);
  ASSERT_FALSE(done);
  // rfind with position 0 can match only at the start, so this checks the prefix. The next check
  // makes sure the keyring's own reason follows it.
  EXPECT_EQ(done.error().rfind("Couldn't save the account key to the system keyring: ", 0), 0u) << done.error();
  EXPECT_GT(done.error().size(), std::string("Couldn't save the account key to the system keyring: ").size());
  EXPECT_EQ(uploads_of(server), 1u) << "the pair reached the server; only this computer's copy is missing";
}

TEST(AccountKeyWithoutKeyring, AFailedKeyringWriteIsTheAccountKeySentence) {
  // The variable marks the child process, which does the real check. Without this branch the child
  // would start the test again in another child, and so on without end.
  if (std::getenv(kNoKeyringChild)) return check_keyring_failure_is_the_account_key_text();
  // The parent only starts the child on the bus without a Secret Service and expects exit status
  // 0, so a failed check in the child fails this test too.
  EXPECT_EQ(testing_support::run_tests_on_bus("AccountKeyWithoutKeyring.*", kNoKeyringChild,
                                              testing_support::bus_without_secret_service()),
            0)
      << "see the output above";
}

}  // namespace set_up_checks
