/*
 * Drives one application instance as a computer of an account in the sync tests. Construction sets
 * the server's authority file on the app state and signs in by writing the config, token and
 * account key directly; then a company is opened, and the command, SQL and write helpers act on
 * the app's open company. exec, number and text take a connection straight from the company pool,
 * while journal and payee go through writes::gated_write. Key pairs sit in one map for the whole
 * process, so two computers of one email hold the same key.
 */
#include "testing/sync_computer.hpp"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "account/account_config.hpp"
#include "account/sign_in.hpp"
#include "company/open.hpp"
#include "keys/account_key.hpp"
#include "platform/keyring.hpp"
#include "writes/write_path.hpp"

namespace testing_support {

namespace {

// One key pair per account, as the account's computers share it.
const keys::AccountKey& account_key_of(const std::string& email) {
  // Adding to a std::map doesn't move its elements, so the returned reference stays valid after
  // the lock is released and other accounts are added. The email is the key exactly as given.
  static std::mutex mutex;
  static std::map<std::string, keys::AccountKey> pairs;
  std::lock_guard lock(mutex);
  auto found = pairs.find(email);
  if (found != pairs.end()) return found->second;
  keys::AccountKey key;
  cipher::random_bytes(key.x25519);
  return pairs.emplace(email, std::move(key)).first->second;
}

}  // namespace

SyncServerLink stand_in_link(StandInAccountServer& server) {
  // The lambdas hold the server by reference, so it must outlive the link and each SyncComputer
  // given a copy.
  return {server.url(), server.ca_file(), [&server](const std::string& email) { return server.issue_token(email); },
          [&server](const std::string& email, const std::string&, const std::string& public_key) {
            // Read, change one entry and write back, so the account's other published keys are
            // kept.
            nlohmann::ordered_json keys = server.user_keys(email);
            keys["public_key"] = public_key;
            server.set_user_keys(email, keys);
          }};
}

SyncComputer::SyncComputer(StandInAccountServer& server, const std::string& email)
    : SyncComputer(stand_in_link(server), email) {}

// The parameter has been moved from once the body runs, so the body reads server_.
SyncComputer::SyncComputer(SyncServerLink server, const std::string& email) : server_(std::move(server)) {
  app_->account_server_ca = server_.ca_file.string();
  sign_in(email);
}

void SyncComputer::sign_in(const std::string& email) {
  const account::AccountConfig config{server_.url, email, email.substr(0, email.find('@'))};
  ASSERT_TRUE(account::save_account_config(*app_, config));
  const std::string token = server_.new_token(email);
  auto entry = account::sign_in_entry(*app_, config);
  ASSERT_TRUE(entry);
  ASSERT_TRUE(platform::write_keyring_item(*entry, token));
  account::cache_sign_in_token(config, token);
  const keys::AccountKey& key = account_key_of(email);
  auto key_entry = keys::account_key_entry(*app_, config);
  ASSERT_TRUE(key_entry);
  const auto value = keys::account_key_value(key);
  ASSERT_TRUE(platform::write_keyring_item(*key_entry, std::string(value.begin(), value.end())));
  server_.publish_key(email, token, keys::public_key_base64(key));
}

void SyncComputer::open(const std::filesystem::path& path) {
  company_path_ = path;
  std::filesystem::create_directories(path.parent_path());
  auto opened = company::open_company(*app_, path, false);
  ASSERT_TRUE(opened) << opened.error();
}

void SyncComputer::new_company(const std::string& name, const std::optional<std::string>& company_ref) {
  open(app_.root() / "Books" / (name + ".wendrosil"));
  // journal posts to accounts 9001 and 9002, so it needs a company that has these rows.
  exec("UPDATE company SET name = '" + name + "';"
       "INSERT INTO accounts (id, code, name, type, subtype, created_at) VALUES "
       "(9001, 'X1', 'Bank', 'asset', NULL, '2025-01-01 00:00:00'), "
       "(9002, 'X2', 'Sales', 'income', NULL, '2025-01-01 00:00:00')");
  if (company_ref) exec("INSERT INTO settings (key, value) VALUES ('company_ref', '" + *company_ref + "')");
  // The record's name is read at open.
  open(company_path_);
}

std::pair<bool, SyncComputer::json> SyncComputer::call(const std::string& name, json args) {
  auto answer = call_command(*app_, name, std::move(args), app_state::Origin::Page, std::chrono::seconds(120));
  // A missing answer counts as not ok: ok() reports it as a failure, and refused() returns the
  // text "no answer".
  if (!answer) return {false, json("no answer")};
  return {answer->ok, answer->value};
}

SyncComputer::json SyncComputer::ok(const std::string& name, json args) {
  auto [ok, value] = call(name, std::move(args));
  // EXPECT records the failure and goes on, so the caller gets the value either way.
  EXPECT_TRUE(ok) << name << ": " << value.dump();
  return value;
}

std::string SyncComputer::refused(const std::string& name, json args) {
  auto [ok, value] = call(name, std::move(args));
  EXPECT_FALSE(ok) << name << ": " << value.dump();
  // A string comes back without JSON quotes, ready to compare with a message; other values come
  // back as JSON text.
  return value.is_string() ? value.get<std::string>() : value.dump();
}

void SyncComputer::exec(const std::string& sql) {
  auto pool = app_state::company_pool(*app_);
  ASSERT_TRUE(pool) << pool.error();
  auto lease = pool->acquire();
  ASSERT_TRUE(lease);
  auto done = (*lease)->exec(sql);
  ASSERT_TRUE(done) << done.error();
}

std::int64_t SyncComputer::number(const std::string& sql) {
  auto pool = app_state::company_pool(*app_);
  if (!pool) return -1;
  auto lease = pool->acquire();
  if (!lease) return -1;
  auto value = (*lease)->query_value(sql);
  // -1 also stands for no open company, a failed query, and NULL or another value that isn't an
  // integer.
  return value && value->is_number_integer() ? value->get<std::int64_t>() : -1;
}

std::string SyncComputer::text(const std::string& sql) {
  auto pool = app_state::company_pool(*app_);
  if (!pool) return "";
  auto lease = pool->acquire();
  if (!lease) return "";
  auto value = (*lease)->query_value(sql);
  return value && value->is_string() ? value->get<std::string>() : "";
}

std::int64_t SyncComputer::journal(std::int64_t cents, const std::string& memo) {
  std::int64_t made = 0;
  auto saved = writes::gated_write(*app_, [&](writes::Write& write) -> lib::Result<json> {
    auto id = writes::new_id(write, "transactions");
    if (!id) return id.failure();
    // The two split ids are consecutive and the call gives the first. With first id 41 and 500
    // cents, split 41 puts 500 on account 9001 and split 42 puts -500 on 9002, which sum to zero.
    auto splits = writes::new_ids(write, "splits", 2);
    if (!splits) return splits.failure();
    // Handed out through the capture, as the callback's own result is null. It stays 0 when no id
    // could be had.
    made = *id;
    const std::string sql =
        "INSERT INTO transactions (id, kind, date, memo) VALUES (" + std::to_string(*id) + ", 'journal', " +
        "'2025-03-01', '" + memo + "'); INSERT INTO splits (id, transaction_id, account_id, amount) VALUES (" +
        std::to_string(*splits) + ", " + std::to_string(*id) + ", 9001, " + std::to_string(cents) + "), (" +
        std::to_string(*splits + 1) + ", " + std::to_string(*id) + ", 9002, " + std::to_string(-cents) + ")";
    if (auto done = write.connection().exec(sql); !done) return done.failure();
    return json(nullptr);
  });
  EXPECT_TRUE(saved) << saved.error();
  return made;
}

void SyncComputer::payee(const std::string& name) {
  auto saved = writes::gated_write(*app_, [&](writes::Write& write) -> lib::Result<json> {
    auto id = writes::new_id(write, "payees");
    if (!id) return id.failure();
    // The name is bound as a parameter, so it may contain quotes.
    auto statement = write.connection().prepare("INSERT INTO payees (id, name) VALUES (?, ?)");
    if (!statement) return statement.failure();
    if (auto bound = statement->bind_int64(1, *id); !bound) return bound.failure();
    if (auto bound = statement->bind_text(2, name); !bound) return bound.failure();
    if (auto done = statement->run(); !done) return done.failure();
    return json(nullptr);
  });
  EXPECT_TRUE(saved) << saved.error();
}

// Gives -1 while the company has no such row, through number's fallback.
std::int64_t SyncComputer::device() { return number("SELECT number FROM sync_device WHERE id = 1"); }

}  // namespace testing_support
