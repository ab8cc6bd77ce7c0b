/*
 * Checks the account file's reading, writing and address rules, and the commands built on them.
 * Each test makes its own TestApp and mostly plants a raw "account.json" in its data folder, then
 * calls the functions directly or through call_command, which also exercises the dispatcher's
 * permission check. Results are read back from the file, since that is where the state lives
 * between calls.
 */
#include "account/account_config.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "account/sign_in.hpp"
#include "lib/files.hpp"
#include "testing/test_app.hpp"

namespace {

using json = nlohmann::ordered_json;
using testing_support::TestApp;

void write_account_file(TestApp& app, const std::string& text) {
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // next load. An earlier file is replaced.
  std::ofstream(app.data_folder() / "account.json") << text;
}

TEST(AccountConfig, ReadsTheFileOrFallsBackToTheDefaultSilently) {
  struct Case {
    const char* text;  // null: no file
    std::string server;
    std::optional<std::string> email;
  };
  const std::string fallback = account::kDefaultServerUrl;
  // Unknown keys are ignored and a null e-mail equals a missing one. A wrong type, a trailing
  // comma, a repeated key or text after the object costs the whole file, even where the server
  // address itself is good.
  const Case cases[] = {
      {nullptr, fallback, {}},
      {R"({"server_url": "https://a.test", "email": "ann@a.test", "name": "Ann"})", "https://a.test", "ann@a.test"},
      {R"({"server_url": "https://a.test", "extra": [1, 2]})", "https://a.test", {}},
      {R"({"server_url": "https://a.test", "email": null})", "https://a.test", {}},
      {R"({"server_url": null})", fallback, {}},
      {R"({"email": "ann@a.test"})", fallback, {}},
      {R"({"server_url": "https://a.test", "email": "ann@a.test",})", fallback, {}},
      {R"({"server_url": "https://a.test", "email": 7})", fallback, {}},
      {R"({"server_url": "https://a.test", "server_url": "https://b.test"})", fallback, {}},
      {R"({"server_url": "https://a.test"} x)", fallback, {}},
      {R"(["https://a.test"])", fallback, {}},
  };
  for (const auto& test : cases) {
    // A new app for each case, so the case without a file does not find the one written before it.
    TestApp app;
    if (test.text) write_account_file(app, test.text);
    auto config = account::load_account_config(*app);
    // A null pointer must not be streamed as text, hence the substitute label.
    EXPECT_EQ(config.server_url, test.server) << (test.text ? test.text : "no file");
    EXPECT_EQ(config.email, test.email) << (test.text ? test.text : "no file");
  }
}

TEST(AccountConfig, WritesTheThreeKeysInOrderAndDropsOthers) {
  TestApp app;
  // The keys stand in another order than the written one, so the result shows that saving sets the
  // order itself.
  write_account_file(app, R"({"name": "Ann", "extra": 1, "email": "ann@a.test", "server_url": "https://a.test"})");
  auto config = account::load_account_config(*app);
  ASSERT_TRUE(account::save_account_config(*app, config).ok());
  // Compares the exact text, including the indentation and the missing final newline.
  EXPECT_EQ(*lib::read_text_file(app.data_folder() / "account.json"),
            "{\n  \"server_url\": \"https://a.test\",\n  \"email\": \"ann@a.test\",\n  \"name\": \"Ann\"\n}");
  EXPECT_EQ(account::account_identity(*app), "ann@a.test at https://a.test");
}

TEST(AccountConfig, OnlyPlainHttpsAddressesAreServers) {
  // A port, a path and capitals in the host are all acceptable.
  for (const char* good : {"https://api.example.com", "https://127.0.0.1:8443", "https://example.com/base/path",
                           "https://EXAMPLE.com"})
    EXPECT_TRUE(account::is_https_server_url(good)) << good;
  // The bare "?" and "#" matter: nothing follows them, yet a path appended to such an address
  // would land in the query or fragment.
  for (const char* bad : {"http://example.com", "https://", "example.com", "https://ann@example.com",
                          "https://ann:pw@example.com", "https://example.com?", "https://example.com?a=1",
                          "https://example.com#", "https://example.com/#top", "ftp://example.com", ""})
    EXPECT_FALSE(account::is_https_server_url(bad)) << bad;
}

TEST(AccountConfig, BaseUrlDropsTrailingSlashesAndSendsStagingToProduction) {
  EXPECT_EQ(account::server_base_url({"https://a.test/base//", {}, {}}), "https://a.test/base");
  // The added slash shows that slashes are dropped before the comparison with the staging address.
  const std::string staging = std::string(account::kStagingServerUrl) + "/";
  EXPECT_EQ(account::server_base_url({staging, {}, {}}), account::kDefaultServerUrl);
  // The identity keeps the address exactly as stored.
  EXPECT_EQ(account::account_identity(account::AccountConfig{staging, "ann@a.test", {}}), "ann@a.test at " + staging);
}

TEST(AccountSetServer, StoresTheTrimmedAddressAndSignsOut) {
  TestApp app;
  write_account_file(app, R"({"server_url": "https://old.test", "email": "ann@a.test", "name": "Ann"})");
  // Sent with an internal origin because the dispatcher refuses this command from the page. The
  // address has both blanks and slashes at its end, so it comes out right only if the blanks are
  // trimmed first.
  auto answer = testing_support::call_command(*app, "account_set_server", {{"url", "  https://new.test:8443//  "}},
                                              app_state::Origin::Internal);
  ASSERT_TRUE(answer && answer->ok) << answer->value;
  auto config = account::load_account_config(*app);
  EXPECT_EQ(config.server_url, "https://new.test:8443");
  EXPECT_FALSE(config.email);
  EXPECT_FALSE(config.name);
}

TEST(AccountSetServer, RefusesAddressesThatAreNotPlainHttpsAndChangesNothing) {
  TestApp app;
  // Has no "name" key, so even a rewrite with the same account would show: saving would add
  // "name": null and change the layout.
  const std::string before = R"({"server_url": "https://old.test", "email": "ann@a.test"})";
  write_account_file(app, before);
  for (const char* bad : {"http://new.test", "https://ann:pw@new.test", "https://new.test?", "https://new.test#x"}) {
    auto answer = testing_support::call_command(*app, "account_set_server", {{"url", bad}}, app_state::Origin::Internal);
    // An answer must exist even for a refusal; the refusal itself is in its ok flag and its text.
    ASSERT_TRUE(answer) << bad;
    EXPECT_FALSE(answer->ok) << bad;
    EXPECT_EQ(answer->value, account::kServerMustBeHttpsText) << bad;
  }
  EXPECT_EQ(*lib::read_text_file(app.data_folder() / "account.json"), before);
}

TEST(AccountSetServer, ThePageCannotChooseTheServer) {
  TestApp app;
  // No origin is passed, and the call is then treated as coming from the page. The address is a
  // valid one, so only the permission check can refuse it.
  auto answer = testing_support::call_command(*app, "account_set_server", {{"url", "https://evil.test"}});
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->ok);
  EXPECT_EQ(answer->value, "Command account_set_server not allowed by ACL");
  // The refusal comes before anything is written, so a fresh data folder still has no file.
  EXPECT_FALSE(std::filesystem::exists(*app->folders.data / "account.json"));
}

TEST(AccountSetServer, TheCommandLineServerKeepsTheSignInWhenItIsAlreadyStored) {
  TestApp app;
  write_account_file(app, R"({"server_url": "https://a.test", "email": "ann@a.test"})");
  // Without its slash this equals the stored address, so the file is left alone and the e-mail
  // survives. The second call names a different server and clears it.
  ASSERT_TRUE(account::use_account_server(*app, "https://a.test/").ok());
  EXPECT_EQ(account::load_account_config(*app).email, "ann@a.test");
  ASSERT_TRUE(account::use_account_server(*app, "https://b.test").ok());
  EXPECT_FALSE(account::load_account_config(*app).email);
  EXPECT_EQ(account::load_account_config(*app).server_url, "https://b.test");
}

TEST(AccountStatus, AnswersTheStoredAccountAndWhetherItHasAToken) {
  TestApp app;
  auto none = testing_support::call_command(*app, "account_status");
  ASSERT_TRUE(none && none->ok);
  EXPECT_EQ(none->value, (json{{"server_url", account::kDefaultServerUrl}, {"signed_in", false}, {"email", nullptr},
                               {"name", nullptr}}));

  write_account_file(app, R"({"server_url": "https://status.test", "email": "ann@a.test", "name": "Ann"})");
  const auto config = account::load_account_config(*app);
  account::cache_sign_in_token(config, "token-1");
  auto signed_in = testing_support::call_command(*app, "account_status");
  EXPECT_EQ(signed_in->value, (json{{"server_url", "https://status.test"}, {"signed_in", true}, {"email", "ann@a.test"},
                                    {"name", "Ann"}}));
  // Another server in the file is another identity: its token is not found.
  write_account_file(app, R"({"server_url": "https://other.test", "email": "ann@a.test"})");
  EXPECT_EQ(testing_support::call_command(*app, "account_status")->value["signed_in"], false);
  // Uses the config loaded earlier: the file names another server by now, and loading it again
  // would give the wrong identity to forget.
  account::forget_sign_in(*app, config);
}

}  // namespace
