// Company keys on this computer (the keyring, the cache, asking each time)
// and the two unlock commands, against gnome-keyring and real encrypted files.
#include "secure/unlock.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "app_state/app_state.hpp"
#include "cipher/conversion.hpp"
#include "cipher/holders.hpp"
#include "cipher/keys.hpp"
#include "company/connect.hpp"
#include "company/open.hpp"
#include "lib/files.hpp"
#include "platform/keyring.hpp"
#include "secure/protected_values.hpp"
#include "testing/keyring_session.hpp"
#include "testing/open_company_test.hpp"
#include "testing/test_app.hpp"

namespace unlock_test {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using testing_support::call_command;

constexpr const char* kPassword = "correct horse 10";

// Builds a predictable key in which byte i is start + 3 * i, cut to eight bits: start 9 gives 9,
// 12, 15 and so on. Keys with different starts differ in every byte.
cipher::Key key_numbered(std::uint8_t start) {
  cipher::Key key;
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(start + 3 * i);
  return key;
}

// Flattens two layers of result: a failed read and an item that isn't there both become nullopt.
std::optional<std::string> keyring_value(const std::string& key_id) {
  auto read = platform::read_keyring_item({cipher::kCompanyKeyService, key_id});
  return read ? *read : std::nullopt;
}

std::string base64_of(const cipher::Key& key) { return cipher::base64_encode(std::span(key.data(), key.size())); }

// Leads load_company_key through its sources in turn: nothing stored, unusable keyring values, a
// wrong key in the cache with the right one in the keyring, and at last the cache alone.
TEST(CompanyKeyStore, KeysAreTakenFromTheCacheOrTheKeyringOnlyWhenTheyPassTheCheck) {
  testing_support::use_keyring_session();
  const cipher::Key key = key_numbered(9);
  // The check is made from this very key, so another key stored under the same id must fail it.
  // Holders stay empty because loading by id involves no typed secret.
  const cipher::Unlock unlock{"kid-store", cipher::make_key_check(key), {}, {}};
  // The cache belongs to the process, not to a test, so keys left by earlier tests have to go
  // before the first load can be expected to find nothing.
  cipher::forget_company_keys();
  EXPECT_FALSE(cipher::load_company_key(unlock));

  // Damaged or wrong values in the keyring count as no key, and aren't cached.
  std::vector<std::uint8_t> short_key(key.data(), key.data() + 31);
  // One byte over the 32-byte length, as short_key is one byte under it; both are valid base64 and
  // must be refused for their size.
  std::vector<std::uint8_t> long_key(key.data(), key.data() + 32);
  long_key.push_back(0);
  // In order: too short, too long, the right length but another key, the right key behind a
  // leading space, and text that isn't base64 at all.
  for (const std::string& value : {cipher::base64_encode(short_key), cipher::base64_encode(long_key),
                                   base64_of(key_numbered(10)), " " + base64_of(key), std::string("not base64")}) {
    ASSERT_TRUE(platform::write_keyring_item({cipher::kCompanyKeyService, "kid-store"}, value));
    EXPECT_FALSE(cipher::load_company_key(unlock)) << value;
  }

  // A stale cache entry is passed over; the keyring's key replaces it.
  cipher::remember_company_key("kid-store", key_numbered(10));
  ASSERT_TRUE(cipher::save_company_key("kid-store", key));
  EXPECT_EQ(keyring_value("kid-store"), base64_of(key));
  auto loaded = cipher::load_company_key(unlock);
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(*loaded == key);
  // With the keyring item gone, a successful load can only come from the cache, which shows that
  // the load before it stored the key there. Forgetting that entry then leaves no source.
  ASSERT_TRUE(platform::delete_keyring_item({cipher::kCompanyKeyService, "kid-store"}));
  EXPECT_TRUE(cipher::load_company_key(unlock)) << "now in the cache";
  cipher::forget_company_key("kid-store");
  EXPECT_FALSE(cipher::load_company_key(unlock));
}

// Follows the list of companies that ask each time, its file, and the keyring item together, since
// set_ask_each_time changes all three.
TEST(CompanyKeyStore, AskingEachTimeKeepsTheKeyOutOfTheKeyringAndInItsFile) {
  testing_support::use_keyring_session();
  testing_support::TestApp app;
  const fs::path file = app.config_folder() / "ask-for-password.json";
  // An unrelated id is listed first, so that the file contents compared below also show that
  // adding and removing one company leaves the others in place.
  cipher::replace_ask_each_time({"older"});
  cipher::set_ask_each_time_file(file);
  const cipher::Key key = key_numbered(40);
  // Saved while the company doesn't ask yet, so that there is an item for the next call to delete.
  ASSERT_TRUE(cipher::save_company_key("kid-ask", key));

  ASSERT_TRUE(cipher::set_ask_each_time("kid-ask", true, std::nullopt));
  // The repeated call must succeed without listing the id twice.
  ASSERT_TRUE(cipher::set_ask_each_time("kid-ask", true, std::nullopt));
  EXPECT_EQ(lib::read_text_file(file), R"(["older","kid-ask"])");
  EXPECT_EQ(keyring_value("kid-ask"), std::nullopt) << "deleted when asking was turned on";
  // Saving still reports success while the company asks, which lets the unlock commands call it
  // without looking at the choice themselves.
  ASSERT_TRUE(cipher::save_company_key("kid-ask", key));
  EXPECT_EQ(keyring_value("kid-ask"), std::nullopt) << "never written while it asks";

  ASSERT_TRUE(cipher::set_ask_each_time("kid-ask", false, std::nullopt));
  EXPECT_EQ(lib::read_text_file(file), R"(["older"])");
  EXPECT_EQ(keyring_value("kid-ask"), std::nullopt) << "without a key nothing is written yet";
  // The id is already off the list here; what this call adds is the key, and that is what gets
  // written to the keyring.
  ASSERT_TRUE(cipher::set_ask_each_time("kid-ask", false, key));
  EXPECT_EQ(keyring_value("kid-ask"), base64_of(key));
  // The list in memory still holds "older", so the file coming back with that content proves that
  // the next call wrote it.
  fs::remove(file);
  ASSERT_TRUE(cipher::set_ask_each_time("never-listed", false, std::nullopt));
  EXPECT_EQ(lib::read_text_file(file), R"(["older"])") << "the file is written even when nothing changed";
  cipher::replace_ask_each_time({});
  // The list and its file path are process-wide and outlast the app of this test, so both are
  // moved off its values before the next test runs.
  cipher::set_ask_each_time_file(app.root() / "unused.json");
}

// An encrypted company file whose key has a password holder and a recovery
// holder, and the recovery code.
struct LockedFile {
  fs::path path;
  std::string recovery_code;
  std::string key_id;
};

// Creates a real company database and encrypts it in place under a random key, wrapped once with
// kPassword and once with a new recovery code. The key itself isn't returned, so a test can reach
// it only through one of the two secrets.
LockedFile make_locked_file(const fs::path& folder, const std::string& key_id) {
  const cipher::Key key = cipher::random_key();
  LockedFile made{folder / "Locked Books.wendrosil", cipher::new_recovery_code(), key_id};
  const auto password = cipher::wrap_company_key(key, kPassword);
  const auto recovery = cipher::wrap_company_key(key, made.recovery_code);
  // Both holders wrap the same key, each with its own salt, so either secret alone is enough to
  // open the file.
  const cipher::Unlock unlock{key_id,
                              cipher::make_key_check(key),
                              {{"password", std::nullopt, password.salt, password.wrapped},
                               {"recovery", std::nullopt, recovery.salt, recovery.wrapped}},
                              {}};
  auto created = company::open_checked(made.path, folder / "backups");
  // Not an ASSERT, because gtest's fatal checks need a function that returns void. Execution goes
  // on after a failure, hence the separate test before the pool is touched.
  EXPECT_TRUE(created) << created.error();
  // Closed first, so that no connection is using the database while its bytes are replaced.
  if (created) created->pool.close();
  EXPECT_TRUE(cipher::encrypt_file_in_place(made.path, key, unlock));
  cipher::remove_plain_leftover(made.path);
  return made;
}

// Goes from the refusals, which must leave no trace, to an unlock that remembers the key, and then
// to one that asks each time, with the same file throughout.
TEST(UnlockCompanyFile, TakesAnyHoldersSecretAndKeepsTheKeyAsAsked) {
  testing_support::use_keyring_session();
  testing_support::TestApp app;
  cipher::set_ask_each_time_file(app.config_folder() / "ask-for-password.json");
  const LockedFile file = make_locked_file(app.root(), "kid-unlock-file");
  // Leaves remember out of the arguments when it is nullopt, since absent and false mean different
  // things to the command. Gives "ok" or the refusal's text.
  auto unlock = [&](const std::string& path, const std::string& secret, std::optional<bool> remember) {
    json args = {{"path", path}, {"secret", secret}};
    if (remember) args["remember"] = *remember;
    auto answer = call_command(*app, "unlock_company_file", args);
    return answer->ok ? std::string("ok") : answer->value.get<std::string>();
  };

  const fs::path plain = app.root() / "plain.wendrosil";
  // The explicit length of 16 keeps the zero byte that ends SQLite's file signature; built from
  // the literal alone, the string would stop after 15 characters.
  std::ofstream(plain, std::ios::binary) << std::string("SQLite format 3\0", 16);
  ASSERT_TRUE(cipher::write_company_header(app.root() / "shared.wendrosil",
                                           cipher::shared_unlock("ref-1", key_numbered(1))));
  EXPECT_EQ(unlock(plain.string(), kPassword, std::nullopt), secure::kNotEncryptedFileText);
  // A path with no file gets the same answer as a plain database, because the command asks only
  // whether a header was found.
  EXPECT_EQ(unlock((app.root() / "missing").string(), kPassword, std::nullopt), secure::kNotEncryptedFileText);
  EXPECT_EQ(unlock((app.root() / "shared.wendrosil").string(), kPassword, std::nullopt), secure::kSharedCopyText);
  // Sent with remember=false on purpose: if the choice were stored before the secret is checked,
  // the next line would see it.
  EXPECT_EQ(unlock(file.path.string(), "wrong password", false), secure::kWrongSecretText);
  EXPECT_FALSE(cipher::is_ask_each_time(file.key_id)) << "a wrong secret changes nothing";
  EXPECT_FALSE(company::open_company(*app, file.path, false)) << "still locked";

  // A recovery code typed in lower case without its dashes; remember absent.
  std::string typed = file.recovery_code;
  std::erase(typed, '-');
  for (auto& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(unlock(file.path.string(), typed, std::nullopt), "ok");
  EXPECT_TRUE(keyring_value(file.key_id)) << "kept in the keyring";
  auto opened = company::open_company(*app, file.path, false);
  ASSERT_TRUE(opened) << opened.error();

  // Remember off: asked for each time from now on; this run still has it.
  EXPECT_EQ(unlock(file.path.string(), kPassword, false), "ok");
  // The item saved by the previous unlock is deleted when asking is turned on. The key still goes
  // to the cache, which is why opening works below.
  EXPECT_EQ(keyring_value(file.key_id), std::nullopt);
  EXPECT_TRUE(cipher::is_ask_each_time(file.key_id));
  EXPECT_EQ(lib::read_text_file(app.config_folder() / "ask-for-password.json"), "[\"" + file.key_id + "\"]");
  EXPECT_TRUE(company::open_company(*app, file.path, false));
  // The keyring holds nothing by now, so emptying the cache removes the copy that opening relied
  // on.
  cipher::forget_company_keys();  // as after a restart
  auto after_restart = company::open_company(*app, file.path, false);
  ASSERT_FALSE(after_restart);
  EXPECT_TRUE(after_restart.error().starts_with("[locked] "));
  // The locked error carries the company's choice as JSON behind its prefix.
  EXPECT_NE(after_restart.error().find("\"ask_each_time\":true"), std::string::npos) << after_restart.error();
  company::close_current_company(*app);
  cipher::replace_ask_each_time({});
}

class SecureUnlock : public testing_support::OpenCompanyTest {};

TEST_F(SecureUnlock, PutsTheOpenCompanysKeyInSecureStateTheCacheAndTheKeyring) {
  testing_support::use_keyring_session();
  {
    // A separate app without an open company: the missing pool is reported before the secret is
    // looked at.
    testing_support::TestApp empty;
    EXPECT_EQ(call_command(*empty, "secure_unlock", {{"secret", kPassword}})->value, "No company file is open.");
  }
  open_company_at(app.root() / "Books" / "Books.wendrosil");
  // The new company has no key information yet, so the command stops before it loads any holders.
  EXPECT_EQ(refused("secure_unlock", {{"secret", kPassword}}), secure::kNotProtectedText);

  const cipher::Key key = key_numbered(77);
  const auto wrapped = cipher::wrap_company_key(key, kPassword);
  // Protects the company by hand: a holder row plus the id and check in the company row are what
  // secure_unlock reads. Going through SQL leaves secure state empty, as for a company opened
  // while locked.
  exec("INSERT INTO key_holders (kind, salt, wrapped_key) VALUES ('password', '" + wrapped.salt + "', '" +
       wrapped.wrapped + "')");
  exec("UPDATE company SET key_id = 'kid-secure-unlock', key_check = '" + cipher::make_key_check(key) + "'");
  EXPECT_EQ(refused("secure_unlock", {{"secret", "not it at all"}}), secure::kWrongSecretText);
  EXPECT_FALSE(app->secure_state.get());

  ok("secure_unlock", {{"secret", kPassword}});
  auto held = app->secure_state.get();
  ASSERT_TRUE(held);
  EXPECT_EQ(held->key_id, "kid-secure-unlock");
  EXPECT_TRUE(held->key == key);
  EXPECT_EQ(keyring_value("kid-secure-unlock"), base64_of(key));
  EXPECT_TRUE(cipher::load_company_key({"kid-secure-unlock", cipher::make_key_check(key), {}, {}}));
}

// A keyring that is reachable but refuses every write (a session bus on which
// no Secret Service can start). libsecret keeps its first connection, so the
// test runs itself again on such a bus from the start.
constexpr const char* kFailingKeyringChild = "WENDROSIL_FAILING_KEYRING_CHILD";
constexpr const char* kKeyringFailure = "Couldn't save the key to the system keyring: ";

// Tests of this fixture run twice. The parent only starts the child and expects exit code 0, then
// returns; the body after in_child() runs in the child alone.
class CompanyKeyWithFailingKeyring : public testing_support::OpenCompanyTest {
 protected:
  // Runs this test in a child process on the failing keyring; true in the child.
  bool in_child() {
    // Without this marker the child would start a child of its own, and so on without end.
    if (std::getenv(kFailingKeyringChild)) return true;
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    // Suite and test name joined by a dot, the form gtest filters use, so that the child runs just
    // the current test.
    EXPECT_EQ(testing_support::run_tests_on_bus(std::string(test->test_suite_name()) + "." + test->name(),
                                                kFailingKeyringChild, testing_support::bus_without_secret_service()),
              0)
        << "see the output above";
    return false;
  }
};

TEST_F(CompanyKeyWithFailingKeyring, UnlockingAFileSaysSoAndKeepsNoKeyUnlessItAsksEachTime) {
  if (!in_child()) return;
  // An in-memory keyring would accept the write, and the failure under test would never happen.
  ASSERT_FALSE(platform::keyring_is_in_memory());
  cipher::set_ask_each_time_file(app.config_folder() / "ask-for-password.json");
  const LockedFile file = make_locked_file(app.root(), "kid-failing-keyring");
  json args = {{"path", file.path.string()}, {"secret", kPassword}};

  // With remember absent the company doesn't ask, so the key has to go to the keyring. That save
  // fails, and the command returns before it reaches the cache.
  const std::string failed = refused("unlock_company_file", args);
  EXPECT_TRUE(failed.starts_with(kKeyringFailure)) << failed;
  EXPECT_GT(failed.size(), std::string(kKeyringFailure).size()) << "the keyring's own reason follows";
  auto still_locked = company::open_company(*app, file.path, false);
  ASSERT_FALSE(still_locked) << "the key was kept although it couldn't be saved";
  EXPECT_TRUE(still_locked.error().starts_with("[locked] ")) << still_locked.error();

  // Asking each time writes nothing to the keyring: the key is kept for this run.
  args["remember"] = false;
  // Now the choice is stored first, the save skips the keyring, and the key reaches the cache, so
  // the same broken keyring no longer matters.
  ok("unlock_company_file", args);
  auto opened = company::open_company(*app, file.path, false);
  EXPECT_TRUE(opened) << (opened ? "" : opened.error());
  company::close_current_company(*app);
  cipher::replace_ask_each_time({});
}

// The failed save must stop secure_unlock before both the cache and secure state, which the checks
// at the end look at separately.
TEST_F(CompanyKeyWithFailingKeyring, UnlockingTheOpenCompanySaysSoAndLeavesItLocked) {
  if (!in_child()) return;
  open_company_at(app.root() / "Books" / "Books.wendrosil");
  const cipher::Key key = key_numbered(41);
  const auto wrapped = cipher::wrap_company_key(key, kPassword);
  exec("INSERT INTO key_holders (kind, salt, wrapped_key) VALUES ('password', '" + wrapped.salt + "', '" +
       wrapped.wrapped + "')");
  exec("UPDATE company SET key_id = 'kid-failing-secure', key_check = '" + cipher::make_key_check(key) + "'");

  const std::string failed = refused("secure_unlock", {{"secret", kPassword}});
  EXPECT_TRUE(failed.starts_with(kKeyringFailure)) << failed;
  EXPECT_FALSE(app->secure_state.get());
  EXPECT_FALSE(cipher::load_company_key({"kid-failing-secure", cipher::make_key_check(key), {}, {}}));
  // Seen from another command: with no key in secure state, encrypting a value is refused as
  // locked.
  EXPECT_EQ(refused("secure_encrypt", {{"values", {"123-45-6789"}}}), secure::kLockedValuesText);
}

}  // namespace unlock_test
