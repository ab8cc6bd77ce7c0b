// Switching protection on and changing how a company is unlocked, on real
// company files with gnome-keyring as the system keyring.
#include "secure/protection.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "account/account_config.hpp"
#include "account/password_check.hpp"
#include "cipher/header.hpp"
#include "cipher/holders.hpp"
#include "cipher/keys.hpp"
#include "company/connect.hpp"
#include "company/open.hpp"
#include "company/protection_role.hpp"
#include "platform/keyring.hpp"
#include "secure/protected_values.hpp"
#include "secure/unlock.hpp"
#include "testing/account_server_process.hpp"
#include "testing/company_fixture.hpp"
#include "testing/keyring_session.hpp"
#include "testing/open_company_test.hpp"

namespace protection_test {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

constexpr const char* kPassword = "correct horse 10";

std::string file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Sensitive values in every protected column: eight plain, one protected
// already and one empty.
constexpr const char* kSensitiveRows =
    "INSERT INTO payees (id, name, tax_id, bank_account) VALUES "
    "  (1, 'Vic', '12-3456789', '000123456789'), (2, 'Ola', '', 'enc1:c2VhbGVk:6789'), (3, 'Sam', NULL, '55501');"
    "INSERT INTO payees (id, name, is_employee) VALUES (4, 'Eve', 1);"
    "INSERT INTO employees (payee_id, ssn, deposit_account, deposit2_account) "
    "  VALUES (4, '123-45-6789', '11112222', '33334444');"
    "INSERT INTO ach_settings (account_id, bank_name, bank_routing, company_id, immediate_origin, company_name, "
    "  offset_account) VALUES (3, 'First', '011000015', '1234567890', '1234567890', 'ACME', '99998888');"
    "INSERT INTO ach_batches (account_id, effective_date, entry_count, total, file_name, contents) "
    "  VALUES (3, '2025-04-14', 1, 100, 'a.ach', '101 021000021 000123456789 VIC');";

class ProtectionSetUp : public testing_support::OpenCompanyTest {
 protected:
  void SetUp() override {
    testing_support::use_keyring_session();
    open_company_at(app.root() / "Books" / "Books.wendrosil");
  }

  std::string text(const std::string& sql) {
    auto pool = app_state::company_pool(*app);
    auto lease = pool->acquire();
    auto value = (*lease)->query_value(sql);
    return value && value->is_string() ? value->get<std::string>() : "";
  }

  void set_view(std::function<void(app_state::OpenCompany&)> change) {
    app->current_company.with([&](std::optional<app_state::OpenCompany>& open) { change(*open); });
  }
};

TEST_F(ProtectionSetUp, ProtectsEveryStoredSensitiveValueAndKeepsTheKeyHere) {
  exec(kSensitiveRows);
  EXPECT_EQ(ok("secure_status"), json::parse(R"({"enabled":false,"unlocked":false,"holders":[],"plain":8,
                                                 "file_encrypted":false,"ask_each_time":false})"));
  EXPECT_EQ(refused("secure_enable", {{"kind", "password"}, {"password", "123456789"}}), secure::kShortPasswordText);
  EXPECT_EQ(refused("secure_enable", {{"kind", "passphrase"}, {"password", kPassword}}),
            secure::kChooseHowToProtectText);
  EXPECT_EQ(refused("secure_enable", {{"kind", "account"}, {"password", kPassword}}),
            "Sign in to your Wendrosil account first (Your settings → Wendrosil account).");
  EXPECT_EQ(count("SELECT COUNT(*) FROM key_holders"), 0) << "a refusal writes nothing";

  // Ten characters, counted as characters: "ü" is two bytes.
  const json answer = ok("secure_enable", {{"kind", "password"}, {"password", "grünwald10"}});
  EXPECT_EQ(answer["encrypted"], 8);
  const std::string recovery = answer["recovery_key"];
  EXPECT_EQ(recovery.size(), 39u);
  EXPECT_EQ(refused("secure_enable", {{"kind", "password"}, {"password", kPassword}}), secure::kAlreadyProtectedText);

  EXPECT_EQ(ok("secure_status"), json::parse(R"({"enabled":true,"unlocked":true,
      "holders":[{"kind":"password","label":null},{"kind":"recovery","label":null}],
      "plain":0,"file_encrypted":false,"ask_each_time":false})"));
  EXPECT_TRUE(text("SELECT ssn FROM employees").starts_with("enc1:"));
  EXPECT_TRUE(text("SELECT ssn FROM employees").ends_with(":6789"));
  EXPECT_TRUE(text("SELECT tax_id FROM payees WHERE id = 1").ends_with(":6789"));
  EXPECT_TRUE(text("SELECT bank_account FROM payees WHERE id = 3").ends_with(":")) << "5 digits: no hint";
  EXPECT_EQ(text("SELECT bank_account FROM payees WHERE id = 2"), "enc1:c2VhbGVk:6789") << "already protected";
  EXPECT_EQ(text("SELECT tax_id FROM payees WHERE id = 2"), "");
  EXPECT_EQ(ok("secure_decrypt", {{"values", {text("SELECT contents FROM ach_batches")}}}),
            json({"101 021000021 000123456789 VIC"}));

  // The key is in SecureState, the cache and the keyring, under the new id.
  const std::string key_id = text("SELECT key_id FROM company");
  auto held = app->secure_state.get();
  ASSERT_TRUE(held);
  EXPECT_EQ(held->key_id, key_id);
  EXPECT_TRUE(cipher::load_company_key({key_id, text("SELECT key_check FROM company"), {}, {}}));
  auto kept = platform::read_keyring_item({cipher::kCompanyKeyService, key_id});
  ASSERT_TRUE(kept && *kept);

  // The recovery key unlocks, typed in lower case without its dashes.
  app->secure_state.set(std::nullopt);
  std::string typed;
  for (char c : recovery)
    if (c != '-') typed += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  ok("secure_unlock", {{"secret", typed}});
  EXPECT_TRUE(app->secure_state.get());
}

// Who may change the protection is checked here, not only by the page: a
// View only member of a shared company is refused, and nothing is written.
TEST_F(ProtectionSetUp, OnlyTheOwnerOrAnAdminMayChangeTheProtection) {
  exec(kSensitiveRows);
  set_view([](app_state::OpenCompany& open) { open.view_only = true; });
  EXPECT_EQ(refused("secure_enable", {{"kind", "password"}, {"password", kPassword}}), company::kOwnerOrAdminText);
  EXPECT_EQ(count("SELECT COUNT(*) FROM key_holders"), 0);
  EXPECT_EQ(text("SELECT ssn FROM employees"), "123-45-6789");

  set_view([](app_state::OpenCompany& open) { open.view_only = false; });
  ok("secure_enable", {{"kind", "password"}, {"password", kPassword}});
  set_view([](app_state::OpenCompany& open) { open.view_only = true; });
  const std::string holders = text("SELECT group_concat(id || kind || salt, ',') FROM key_holders");
  EXPECT_EQ(refused("secure_change_password", {{"secret", kPassword}, {"kind", "password"},
                                               {"password", "another password"}}),
            company::kOwnerOrAdminText);
  EXPECT_EQ(text("SELECT group_concat(id || kind || salt, ',') FROM key_holders"), holders);

  // The role the last sync pass learned in a shared company.
  for (const char* role : {"bookkeeper", "accountant", "view_only"}) {
    set_view([&](app_state::OpenCompany& open) {
      open.view_only = false;
      open.role = role;
    });
    EXPECT_EQ(refused("secure_change_password", {{"secret", kPassword}, {"kind", "password"},
                                                 {"password", "another password"}}),
              company::kOwnerOrAdminText)
        << role;
    EXPECT_EQ(refused("encrypt_company_file"), company::kOwnerOrAdminText) << role;
  }
  for (const char* role : {"owner", "admin"}) {
    set_view([&](app_state::OpenCompany& open) {
      open.role = role;
      EXPECT_TRUE(company::may_change_protection(open)) << role;
    });
  }
  EXPECT_EQ(text("SELECT group_concat(id || kind || salt, ',') FROM key_holders"), holders);

  set_view([](app_state::OpenCompany& open) { open.read_only = true; });
  EXPECT_EQ(refused("secure_change_password", {{"secret", kPassword}, {"kind", "password"},
                                               {"password", "another password"}}),
            secure::kReadOnlyBackupText);
}

TEST_F(ProtectionSetUp, AChangedPasswordReplacesItsHolderAndKeepsTheRecoveryCode) {
  EXPECT_EQ(refused("secure_change_password", {{"secret", kPassword}, {"kind", "password"},
                                               {"password", "another password"}}),
            secure::kNotProtectedText);
  const std::string recovery = ok("secure_enable", {{"kind", "password"}, {"password", kPassword}})["recovery_key"];
  const std::string key_check = text("SELECT key_check FROM company");
  const std::string recovery_row = text("SELECT id || salt FROM key_holders WHERE kind = 'recovery'");
  const std::string old_wrapped = text("SELECT wrapped_key FROM key_holders WHERE kind = 'password'");
  const auto new_password = [](const std::string& secret, const std::string& kind, const std::string& password) {
    return json{{"secret", secret}, {"kind", kind}, {"password", password}};
  };

  EXPECT_EQ(refused("secure_change_password", new_password("not the password", "password", "another password")),
            secure::kWrongSecretText);
  EXPECT_EQ(refused("secure_change_password", new_password(kPassword, "password", "short")),
            secure::kShortPasswordText);
  EXPECT_EQ(refused("secure_change_password", new_password(kPassword, "nothing", "another password")),
            secure::kChooseHowToUnlockText);
  EXPECT_EQ(ok("secure_change_password", new_password(recovery, "password", "another password")), json(nullptr));

  // The recovery holder keeps its row (the lower id); the new one follows.
  EXPECT_EQ(text("SELECT group_concat(kind, ',') FROM (SELECT kind FROM key_holders ORDER BY id)"),
            "recovery,password");
  EXPECT_EQ(text("SELECT id || salt FROM key_holders WHERE kind = 'recovery'"), recovery_row);
  EXPECT_EQ(text("SELECT key_check FROM company"), key_check) << "the company key never changes";
  EXPECT_EQ(refused("secure_unlock", {{"secret", kPassword}}), secure::kWrongSecretText);
  ok("secure_unlock", {{"secret", "another password"}});
  ok("secure_unlock", {{"secret", recovery}});
  EXPECT_FALSE(company::has_header(company_path)) << "a plain file gets no header";
  // Nor does the plain file keep the old password's wrapped key in a free
  // page or in its log.
  for (const std::string suffix : {"", "-wal"})
    EXPECT_EQ(file_bytes(company_path.string() + suffix).find(old_wrapped), std::string::npos) << suffix;
}

// A password changed because it leaked must stop opening the file: neither
// slot of the header may keep the old password's wrapped key. A backup made
// before the change keeps the old password, as the dialog says.
TEST_F(ProtectionSetUp, AChangedPasswordNoLongerOpensTheEncryptedFileButStillOpensOlderBackups) {
  ok("secure_enable", {{"kind", "password"}, {"password", kPassword}});
  ok("encrypt_company_file");
  ASSERT_TRUE(company::has_header(company_path));
  const fs::path backup = ok("backup_now").get<std::string>();
  ASSERT_TRUE(company::has_header(backup));

  ok("secure_change_password", {{"secret", kPassword}, {"kind", "password"}, {"password", "another password"}});
  const std::string bytes = file_bytes(company_path);
  cipher::HeaderBytes header{};
  std::copy_n(bytes.begin(), header.size(), header.begin());
  int valid_slots = 0;
  for (int slot = 0; slot < 2; ++slot) {
    auto read = cipher::read_slot(header, slot);
    if (!read) continue;
    ++valid_slots;
    const cipher::Unlock& unlock = read->first;
    EXPECT_FALSE(cipher::unwrap_company_key(unlock.holders, unlock.check, kPassword)) << "slot " << slot;
    EXPECT_TRUE(cipher::unwrap_company_key(unlock.holders, unlock.check, "another password")) << "slot " << slot;
  }
  EXPECT_GE(valid_slots, 1);

  EXPECT_EQ(refused("unlock_company_file", {{"path", company_path.string()}, {"secret", kPassword}}),
            secure::kWrongSecretText);
  ok("unlock_company_file", {{"path", company_path.string()}, {"secret", "another password"}});
  ok("unlock_company_file", {{"path", backup.string()}, {"secret", kPassword}});
}

// The online account's password becomes a way in only once the account
// server has taken it; unlocking with it later needs no server.
TEST_F(ProtectionSetUp, TheOnlineAccountsPasswordProtectsTheCompanyOnceTheServerTakesIt) {
  testing_support::AccountServerProcess server;
  app->account_server_ca = server.ca_file().string();
  ASSERT_TRUE(account::save_account_config(*app, {server.url(), "ann@example.com", "Ann"}));
  server.add_account("ann@example.com", kPassword, "Ann");

  EXPECT_EQ(refused("secure_enable", {{"kind", "account"}, {"password", "not her password"}}),
            account::kNotTheAccountPasswordText);
  EXPECT_EQ(count("SELECT COUNT(*) FROM key_holders"), 0);
  ok("secure_enable", {{"kind", "account"}, {"password", kPassword}});
  EXPECT_EQ(ok("secure_status")["holders"],
            json::parse(R"([{"kind":"account","label":"ann@example.com"},{"kind":"recovery","label":null}])"));

  const auto sign_ins_before = server.requests_logged("POST", "/api/auth/login");
  app->secure_state.set(std::nullopt);
  ok("secure_unlock", {{"secret", kPassword}});
  EXPECT_EQ(server.requests_logged("POST", "/api/auth/login"), sign_ins_before);
  // From the account to a password of the file's own.
  ok("secure_change_password", {{"secret", kPassword}, {"kind", "password"}, {"password", "the file's own 10"}});
  EXPECT_EQ(ok("secure_status")["holders"],
            json::parse(R"([{"kind":"recovery","label":null},{"kind":"password","label":null}])"));
}

// A company protected "with my Wendrosil login" follows the login's password.
class LoginProtection : public ProtectionSetUp {
 protected:
  void SetUp() override {
    ProtectionSetUp::SetUp();
    app->account_server_ca = server.ca_file().string();
    ASSERT_TRUE(account::use_account_server(*app, server.url()));
    server.add_account(kEmail, kPassword, "Ann");
    ok("account_sign_in", {{"email", kEmail}, {"password", kPassword}});
  }
  static constexpr const char* kEmail = "ann@example.com";
  static constexpr const char* kNewLogin = "a new login password";
  testing_support::AccountServerProcess server;
};

// Changed here, the password moves the open company and the other companies
// of this computer in the same command: the new password opens them, the
// old one no longer does.
TEST_F(LoginProtection, APasswordChangedHereMovesEveryCompanyProtectedWithTheLogin) {
  const fs::path books = company_path;
  open_company_at(app.root() / "Other" / "Other.wendrosil");
  ok("secure_enable", {{"kind", "account"}, {"password", kPassword}});
  ok("encrypt_company_file");
  const fs::path other = company_path;
  open_company_at(books);
  ok("secure_enable", {{"kind", "account"}, {"password", kPassword}});
  EXPECT_EQ(ok("login_companies").size(), 2u);

  ok("account_change_password", {{"currentPassword", kPassword}, {"password", kNewLogin}});

  // The open company, a plain file: its holders.
  app->secure_state.set(std::nullopt);
  EXPECT_EQ(refused("secure_unlock", {{"secret", kPassword}}), secure::kWrongSecretText);
  ok("secure_unlock", {{"secret", kNewLogin}});
  // The other one, closed and encrypted: its header, then its holders.
  EXPECT_EQ(refused("unlock_company_file", {{"path", other.string()}, {"secret", kPassword}}),
            secure::kWrongSecretText);
  ok("unlock_company_file", {{"path", other.string()}, {"secret", kNewLogin}});
  open_company_at(other);
  app->secure_state.set(std::nullopt);
  EXPECT_EQ(refused("secure_unlock", {{"secret", kPassword}}), secure::kWrongSecretText);
  ok("secure_unlock", {{"secret", kNewLogin}});
  EXPECT_FALSE(ok("secure_status").contains("login_changed"));
}

// Reset, the old password is unknown here: the company keeps opening with
// it, says so when locked and in its status, and moves to the new password
// once it is open and unlocked.
TEST_F(LoginProtection, AfterAResetTheCompanyAsksForTheEarlierPasswordUntilItIsMoved) {
  ok("secure_enable", {{"kind", "account"}, {"password", kPassword}});
  ok("encrypt_company_file");
  ok("account_forgot_password", {{"email", kEmail}});
  const auto code = server.newest_code(kEmail);
  ASSERT_TRUE(code);
  ok("account_reset_password", {{"email", kEmail}, {"resetCode", *code}, {"password", kNewLogin}, {"code", nullptr}});
  EXPECT_EQ(ok("secure_status")["login_changed"], true);

  ok("secure_lock");
  EXPECT_EQ(ok("locked_company")["login_changed"], true);
  EXPECT_EQ(refused("unlock_company_file", {{"path", company_path.string()}, {"secret", kNewLogin}}),
            secure::kWrongSecretText);
  ok("unlock_company_file", {{"path", company_path.string()}, {"secret", kPassword}});
  ok("open_company_file", {{"path", company_path.string()}});

  EXPECT_EQ(refused("secure_move_to_login", {{"password", kPassword}}), account::kNotTheAccountPasswordText);
  ok("secure_move_to_login", {{"password", kNewLogin}});
  EXPECT_FALSE(ok("secure_status").contains("login_changed"));
  EXPECT_EQ(refused("unlock_company_file", {{"path", company_path.string()}, {"secret", kPassword}}),
            secure::kWrongSecretText);
  ok("unlock_company_file", {{"path", company_path.string()}, {"secret", kNewLogin}});
}

// In write-ahead-log mode the log keeps the pages as they were before the
// values were protected, until it is checkpointed and emptied.
TEST_F(ProtectionSetUp, NoPlainValueStaysInTheFileOrItsLog) {
  company::close_current_company(*app);
  const fs::path path = app.root() / "Logged" / "Logged.wendrosil";
  fs::create_directories(path.parent_path());
  testing_support::migrate_new_company_file(path);
  auto options = testing_support::company_connect_options(path);
  options.pragma("journal_mode", "WAL");
  auto pool = db::connect_pool(options);
  ASSERT_TRUE(pool) << pool.error();
  app_state::OpenCompany logged;
  logged.url = "sqlite:" + path.string();
  logged.path = path.string();
  logged.name = "Logged";
  logged.pool = *pool;
  app->current_company.set(logged);
  exec(kSensitiveRows);
  ASSERT_TRUE(fs::exists(path.string() + "-wal"));
  ASSERT_NE(file_bytes(path.string() + "-wal").find("123-45-6789"), std::string::npos);

  ok("secure_enable", {{"kind", "password"}, {"password", kPassword}});
  for (const std::string& plain : {"123-45-6789", "12-3456789", "000123456789", "33334444", "99998888"}) {
    EXPECT_EQ(file_bytes(path).find(plain), std::string::npos) << plain;
    EXPECT_EQ(file_bytes(path.string() + "-wal").find(plain), std::string::npos) << plain;
  }
  company::close_current_company(*app);
}

}  // namespace protection_test
