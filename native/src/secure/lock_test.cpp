// Locking a company on this computer and asking for its password each time,
// on real company files with gnome-keyring as the system keyring.
#include "secure/lock.hpp"

#include <gtest/gtest.h>

#include <mutex>

#include "app/dispatch.hpp"
#include "app_state/app_state.hpp"
#include "cipher/keys.hpp"
#include "company/connect.hpp"
#include "company/open.hpp"
#include "lib/files.hpp"
#include "platform/keyring.hpp"
#include "secure/protected_values.hpp"
#include "secure/unlock.hpp"
#include "testing/keyring_session.hpp"
#include "testing/open_company_test.hpp"

namespace lock_test {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

constexpr const char* kPassword = "correct horse 10";

// Each test gets a fresh company file that isn't protected yet; a test calls protect() when it
// needs a key.
class SecureLock : public testing_support::OpenCompanyTest {
 protected:
  void SetUp() override {
    testing_support::use_keyring_session();
    // The list of companies that ask each time outlives a single test, so it is emptied here and
    // again in TearDown. Otherwise one test's choice could keep the next test's key out of the
    // keyring.
    cipher::replace_ask_each_time({});
    cipher::set_ask_each_time_file(app.config_folder() / "ask-for-password.json");
    open_company_at(app.root() / "Books" / "Books.wendrosil");
  }
  void TearDown() override { cipher::replace_ask_each_time({}); }

  // Protects the company; answers its key id.
  std::string protect() {
    ok("secure_enable", {{"kind", "password"}, {"password", kPassword}});
    // Enabling protection leaves the company unlocked, so SecureState already holds the new key id
    // here.
    return app->secure_state.get()->key_id;
  }

  static bool in_keyring(const std::string& key_id) {
    // A failed read counts as "not there", so each test that expects the key to be absent also
    // expects it to be present at some other point.
    auto read = platform::read_keyring_item({cipher::kCompanyKeyService, key_id});
    return read && read->has_value();
  }
};

TEST_F(SecureLock, APlainCompanyStaysOpenWithItsValuesLockedUntilItIsUnlocked) {
  {
    testing_support::TestApp empty;
    EXPECT_EQ(testing_support::call_command(*empty, "secure_lock")->value, "No company file is open.");
  }
  ok("secure_lock");  // not protected: nothing to forget, and the company stays open
  const std::string key_id = protect();
  // Shown to be there first, so that its absence further down is the work of secure_lock.
  ASSERT_TRUE(in_keyring(key_id));

  EXPECT_EQ(ok("secure_lock"), json(nullptr));
  EXPECT_TRUE(app_state::company_snapshot(*app)) << "still open";
  EXPECT_FALSE(app->secure_state.get());
  EXPECT_FALSE(in_keyring(key_id));
  EXPECT_EQ(ok("secure_status")["unlocked"], false);
  // The refusal is the one for a missing key, not kProtectFirstText: the company is still
  // protected after locking.
  EXPECT_EQ(refused("secure_encrypt", {{"values", {"123-45-6789"}}}), secure::kLockedValuesText);
  // After a restart, too, nothing on this computer holds the key.
  cipher::forget_company_keys();
  EXPECT_EQ(ok("secure_status")["unlocked"], false);

  ok("secure_unlock", {{"secret", kPassword}});
  EXPECT_TRUE(in_keyring(key_id));
  // Only the five characters of the prefix are compared, because sealing uses a fresh nonce and
  // the rest differs on each call.
  EXPECT_EQ(ok("secure_encrypt", {{"values", {"123-45-6789"}}})[0].get<std::string>().substr(0, 5), "enc1:");
}

TEST_F(SecureLock, AnEncryptedCompanyIsClosedAndWaitsForItsPasswordAsAtLaunch) {
  const std::string key_id = protect();
  ok("encrypt_company_file");
  ASSERT_TRUE(company::has_header(company_path));
  EXPECT_EQ(ok("locked_company"), json(nullptr));
  // Taken before locking, because afterwards there is no open company to ask for its name.
  const std::string name = app_state::company_snapshot(*app)->name;

  ok("secure_lock");
  EXPECT_FALSE(app_state::company_snapshot(*app)) << "closed";
  EXPECT_FALSE(in_keyring(key_id));
  const json locked = ok("locked_company");
  const json holders = json::parse(R"([{"kind":"password","label":null},{"kind":"recovery","label":null}])");
  // ordered_json compares members in their order too, so path, name, holders, shared and
  // ask_each_time must be listed as the command answers them.
  EXPECT_EQ(locked, json({{"path", company_path.string()}, {"name", name}, {"holders", holders},
                          {"shared", false}, {"ask_each_time", false}}));
  // The key is gone from the keyring and from the cache, so opening must fail with the prefixed
  // text instead of finding a leftover key.
  auto reopened = company::open_company(*app, company_path, false);
  ASSERT_FALSE(reopened);
  EXPECT_TRUE(reopened.error().starts_with("[locked] ")) << reopened.error();

  EXPECT_EQ(refused("unlock_company_file", {{"path", company_path.string()}, {"secret", "not it at all"}}),
            secure::kWrongSecretText);
  // Unlocking only makes the key available; the company is opened by the separate call that
  // follows.
  ok("unlock_company_file", {{"path", company_path.string()}, {"secret", kPassword}});
  ASSERT_TRUE(company::open_company(*app, company_path, false));
  EXPECT_EQ(ok("locked_company"), json(nullptr));
  EXPECT_EQ(ok("secure_status")["unlocked"], true);
  EXPECT_TRUE(in_keyring(key_id)) << "remember absent keeps the file's choice: kept";
}

TEST_F(SecureLock, AskingEachTimeKeepsTheKeyOutOfTheKeyringFromNowOn) {
  // The command looks for the company's key info before it stores the choice, so a refusal leaves
  // no file behind.
  EXPECT_EQ(refused("secure_ask_each_time", {{"on", true}}), secure::kNotProtectedText);
  EXPECT_FALSE(fs::exists(app.config_folder() / "ask-for-password.json")) << "nothing changed";
  const std::string key_id = protect();

  ok("secure_ask_each_time", {{"on", true}});
  EXPECT_FALSE(in_keyring(key_id));
  // The choice is kept as a JSON list of key ids, here with one entry.
  EXPECT_EQ(lib::read_text_file(app.config_folder() / "ask-for-password.json"), "[\"" + key_id + "\"]");
  EXPECT_EQ(ok("secure_status")["ask_each_time"], true);
  EXPECT_EQ(ok("secure_status")["unlocked"], true) << "the key stays for this run";
  // Deleting a keyring item that isn't there must not make locking fail.
  ok("secure_lock");  // no keyring item to delete

  // SecureState is empty after the lock, so this call changes only the stored choice. The unlock
  // below is what puts the key back into the keyring.
  ok("secure_ask_each_time", {{"on", false}});
  EXPECT_FALSE(in_keyring(key_id)) << "locked: nothing to write yet";
  ok("secure_unlock", {{"secret", kPassword}});
  EXPECT_TRUE(in_keyring(key_id));
}

// Locking reads the open company, forgets its key and may close it: a switch
// to another company half-way through would have it forget one company's key
// and close the other. It waits for a switch under way to finish.
TEST_F(SecureLock, WaitsForACompanySwitchUnderWay) {
  // Gives SecureState a key, whose presence shows below whether the lock has run yet.
  protect();
  // Held by the test itself, in place of a real switch. Dispatch must still return at once, so the
  // command has to wait on another thread.
  std::unique_lock switching(app->company_switch);
  testing_support::AnswerCatcher catcher;
  lib::CallArgs args;
  args.object = json::object();
  ASSERT_TRUE(app::dispatch(*app, {"secure_lock", std::move(args), catcher.reply()}));
  EXPECT_FALSE(catcher.wait(std::chrono::seconds(2))) << "answered during the switch";
  EXPECT_TRUE(app->secure_state.get()) << "changed during the switch";

  // Must come before the second wait: secure_lock takes this mutex first and can't answer while
  // the test holds it.
  switching.unlock();
  auto answer = catcher.wait();
  ASSERT_TRUE(answer && answer->ok);
  EXPECT_FALSE(app->secure_state.get());
}

}  // namespace lock_test
