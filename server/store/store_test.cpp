// The store against both databases: what the routes rely on of it, and the
// checks that must hold when several server processes share one database.
#include <gtest/gtest.h>

#include <thread>

#include "store/migrations.hpp"
#include "testing/backends.hpp"
#include "testing/temp_home.hpp"

namespace store {
namespace {

using server_testing::Backend;

// Runs each test once with SQLite and once with PostgreSQL, each time on a fresh store, so tests
// may reuse addresses and count whole tables.
class ServerStore : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override { store_ = server_testing::fresh_store(GetParam(), testing_support::make_temp_dir("store")); }

  // EXPECT_TRUE rather than ASSERT_TRUE, which can't be used in a function that returns a value.
  std::int64_t confirmed_user(const std::string& email) {
    const auto id = store_->add_unconfirmed_user(email, "Ann", "$argon2id$hash", 1000);
    EXPECT_TRUE(id);
    store_->confirm_email(*id);
    return *id;
  }

  std::unique_ptr<Store> store_;
};

TEST_P(ServerStore, AnUnconfirmedAccountIsReplacedAndAConfirmedOneKept) {
  const auto first = store_->add_unconfirmed_user("ann@example.com", "Ann", "hash-1", 1000);
  ASSERT_TRUE(first);
  store_->put_code(*first, CodePurpose::confirm_email, {"salt", "digest"}, 1000);

  // Whoever registers an address nobody confirmed takes it over; what the
  // first registration left (its code) goes with it.
  const auto second = store_->add_unconfirmed_user("ann@example.com", "Ann B", "hash-2", 2000);
  ASSERT_TRUE(second);
  const auto user = store_->user_by_email("ann@example.com");
  ASSERT_TRUE(user);
  EXPECT_EQ(user->name, "Ann B");
  EXPECT_EQ(user->login_hash, "hash-2");
  EXPECT_FALSE(user->email_confirmed);
  // Asked at time 0, long before the code's end at 1000, so only a missing code can explain the
  // empty result.
  EXPECT_EQ(store_->spend_code_try(*second, CodePurpose::confirm_email, 0, 5), std::nullopt);

  store_->confirm_email(*second);
  // Once confirmed, the address can't be registered again, and the next line checks that the login
  // hash wasn't touched.
  EXPECT_EQ(store_->add_unconfirmed_user("ann@example.com", "Mallory", "hash-3", 3000), std::nullopt);
  EXPECT_EQ(store_->user_by_email("ann@example.com")->login_hash, "hash-2");
}

TEST_P(ServerStore, ACodeGivesFiveTriesWithinItsTime) {
  const auto id = confirmed_user("ann@example.com");
  store_->put_code(id, CodePurpose::reset_password, {"s", "d"}, 10'000);
  // A code is already too old at its very end, 10,000, and 9,999 is the last moment it works. This
  // refused try must not use one up, as the loop below still expects all five.
  EXPECT_EQ(store_->spend_code_try(id, CodePurpose::reset_password, 10'000, 5), std::nullopt);  // too old
  for (int i = 0; i < 5; ++i) {
    const auto code = store_->spend_code_try(id, CodePurpose::reset_password, 9'999, 5);
    ASSERT_TRUE(code) << i;
    EXPECT_EQ(code->digest, "d");
  }
  EXPECT_EQ(store_->spend_code_try(id, CodePurpose::reset_password, 9'999, 5), std::nullopt);
  // A new code starts its tries again; the other purpose's code is apart.
  store_->put_code(id, CodePurpose::reset_password, {"s2", "d2"}, 20'000);
  // The five tries above are used up, so this passes only if the new code started a new count.
  EXPECT_EQ(store_->spend_code_try(id, CodePurpose::reset_password, 9'999, 5)->digest, "d2");
  EXPECT_EQ(store_->spend_code_try(id, CodePurpose::confirm_email, 9'999, 5), std::nullopt);
  // Removing needs the current digest, so a request still holding the old code can't take away the
  // newer one.
  EXPECT_FALSE(store_->remove_code(id, CodePurpose::reset_password, "d"));
  EXPECT_TRUE(store_->remove_code(id, CodePurpose::reset_password, "d2"));
}

// Four threads make 20 tries on a code that allows five. More than five would mean that the test
// and the count aren't one step; fewer would mean that tries were lost.
TEST_P(ServerStore, TriesSpentAtOnceNeverExceedTheLimit) {
  const auto id = confirmed_user("ann@example.com");
  store_->put_code(id, CodePurpose::confirm_email, {"s", "d"}, 10'000);
  std::atomic<int> handed_out{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 5; ++i)
        if (store_->spend_code_try(id, CodePurpose::confirm_email, 0, 5)) ++handed_out;
    });
  // Joined before the count is read and before the locals the threads refer to go away.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(handed_out, 5);
}

TEST_P(ServerStore, ATokenLastsItsLifetimeSinceLastUse) {
  const auto id = confirmed_user("ann@example.com");
  store_->add_token("digest-1", id, "Wendrosil for Linux", 1'000);
  const std::int64_t lifetime = 10'000;
  // Used within its lifetime: kept, and the lifetime counts from this use.
  ASSERT_TRUE(store_->user_of_token("digest-1", 9'000, lifetime, 0));
  // 17,000 after the token was made but 9,000 after its last use: it passes only because the use
  // at 9,000 was noted.
  EXPECT_EQ(store_->user_of_token("digest-1", 18'000, lifetime, 0)->email, "ann@example.com");
  // Idle past it: gone for good.
  EXPECT_EQ(store_->user_of_token("digest-1", 28'001, lifetime, 0), std::nullopt);
  // An earlier time than the refused one, and just 1 after the last use. It would pass if the row
  // were still there, so this shows that the token was deleted and not merely refused.
  EXPECT_EQ(store_->user_of_token("digest-1", 18'001, lifetime, 0), std::nullopt);
  EXPECT_EQ(store_->user_of_token("no-such-digest", 1'000, lifetime, 0), std::nullopt);
}

TEST_P(ServerStore, APasswordChangeEndsEveryOtherTokenAndRelocksTheKeys) {
  const auto id = confirmed_user("ann@example.com");
  for (const char* digest : {"this-computer", "other-1", "other-2"}) store_->add_token(digest, id, std::nullopt, 1000);
  ASSERT_TRUE(store_->put_account_keys(id, {"pub", "locked-1", "salt-1", "pq-pub", "pq-locked-1"}, false, 1000));

  // Names the token to keep. The keys are locked again for the new login, and std::nullopt stands
  // for a key the computer didn't send.
  store_->change_login(id, "new-hash", "this-computer", RelockedKeys{"locked-2", "salt-2", std::nullopt}, 2000);
  EXPECT_EQ(store_->token_count(id), 1);
  EXPECT_TRUE(store_->user_of_token("this-computer", 2000, 10'000, 0));
  EXPECT_EQ(store_->user_by_id(id)->login_hash, "new-hash");
  const auto keys = store_->account_keys(id);
  ASSERT_TRUE(keys);
  // Only the locked private key and its salt change; a new public key would not fit what was
  // locked for the old one.
  EXPECT_EQ(keys->public_key, "pub");
  EXPECT_EQ(keys->private_key_locked, "locked-2");
  EXPECT_EQ(keys->private_key_salt, "salt-2");
  EXPECT_EQ(keys->pq_private_key_locked, "pq-locked-1");  // not sent: kept

  // A reset names no token to keep, so the last one goes as well.
  store_->reset_login(id, "reset-hash");
  EXPECT_EQ(store_->token_count(id), 0);
}

TEST_P(ServerStore, TheFirstKeyRecordIsStoredOnceUnlessReplaced) {
  const auto id = confirmed_user("ann@example.com");
  EXPECT_EQ(store_->account_keys(id), std::nullopt);
  EXPECT_TRUE(store_->put_account_keys(id, {"pub-1", "l", "s", std::nullopt, std::nullopt}, false, 1000));
  // With `false` a record already there stays and the call reports it; with `true`, below, it is
  // replaced.
  EXPECT_FALSE(store_->put_account_keys(id, {"pub-2", "l", "s", std::nullopt, std::nullopt}, false, 1000));
  EXPECT_EQ(store_->account_keys(id)->public_key, "pub-1");
  EXPECT_TRUE(store_->put_account_keys(id, {"pub-3", "l", "s", "pq", "pql"}, true, 1000));
  EXPECT_EQ(store_->account_keys(id)->public_key, "pub-3");
  EXPECT_EQ(store_->account_keys(id)->pq_public_key, "pq");
}

TEST_P(ServerStore, ATwoStepCodeAndABackupCodeCountOnce) {
  const auto id = confirmed_user("ann@example.com");
  EXPECT_FALSE(store_->claim_totp_step(id, 100));  // two-step sign-in is off
  store_->set_pending_totp(id, "SECRET");
  // The secret must be the pending one, so a secret from an earlier set-up can't be turned on.
  EXPECT_FALSE(store_->turn_on_totp(id, "OTHER", 100, {}));
  ASSERT_TRUE(store_->turn_on_totp(id, "SECRET", 100, {"b1", "b2"}));
  const auto user = store_->user_by_id(id);
  EXPECT_TRUE(user->two_factor());
  EXPECT_EQ(user->totp_secret, "SECRET");
  EXPECT_EQ(user->totp_pending_secret, std::nullopt);

  // Turning it on with step 100 already used that step. From then on only a higher step counts, so
  // 101 passes once and 100 stays refused after it.
  EXPECT_FALSE(store_->claim_totp_step(id, 100));  // the confirming code's step
  EXPECT_TRUE(store_->claim_totp_step(id, 101));
  EXPECT_FALSE(store_->claim_totp_step(id, 101));
  EXPECT_FALSE(store_->claim_totp_step(id, 100));  // an older code after a newer one
  EXPECT_TRUE(store_->use_backup_code(id, "b1", 1000));
  EXPECT_FALSE(store_->use_backup_code(id, "b1", 1000));
  EXPECT_FALSE(store_->use_backup_code(id, "b3", 1000));

  store_->turn_off_totp(id);
  EXPECT_FALSE(store_->user_by_id(id)->two_factor());
  // "b2" was never used, so its refusal shows that turning two-step sign-in off removes the codes
  // left over.
  EXPECT_FALSE(store_->use_backup_code(id, "b2", 1000));
}

TEST_P(ServerStore, EventsAreCountedByAccountAndByAddressInTheirWindow) {
  store_->record_event(EventKind::failed_check, "ann@example.com", "10.0.0.1", 1000);
  store_->record_event(EventKind::failed_check, "ann@example.com", "10.0.0.2", 2000);
  store_->record_event(EventKind::failed_check, "bo@example.com", "10.0.0.1", 3000);
  store_->record_event(EventKind::code_mail, "ann@example.com", "10.0.0.1", 3000);
  EXPECT_EQ(store_->events_of_account(EventKind::failed_check, "ann@example.com", 0), 2);
  // The start of the window is left out: the event at 1000 doesn't count, the one at 2000 does.
  EXPECT_EQ(store_->events_of_account(EventKind::failed_check, "ann@example.com", 1000), 1);
  // Counts across accounts: one event of ann's and one of bo's. The mail sent from the same
  // address is of another kind and isn't counted.
  EXPECT_EQ(store_->events_of_address(EventKind::failed_check, "10.0.0.1", 0), 2);
  EXPECT_EQ(store_->events_of_account(EventKind::code_mail, "ann@example.com", 0), 1);

  store_->forget_expired(3500, 1000, 1'000'000);
  // At 3500 the event from 1000 is 2500 old and goes, while bo's from 3000 is only 500 old and
  // stays.
  EXPECT_EQ(store_->events_of_address(EventKind::failed_check, "10.0.0.1", 0), 1);
}

TEST_P(ServerStore, DeletingAnAccountLeavesNothingOfIt) {
  const auto id = confirmed_user("ann@example.com");
  store_->add_token("t", id, std::nullopt, 1000);
  store_->put_code(id, CodePurpose::reset_password, {"s", "d"}, 1000);
  store_->put_account_keys(id, {"p", "l", "s", std::nullopt, std::nullopt}, false, 1000);
  store_->add_interest(id, "payroll", 1000);
  store_->add_feedback(id, "ann@example.com", "Nice", "1.0", "Linux", 1000);
  store_->delete_user(id);
  EXPECT_EQ(store_->user_by_email("ann@example.com"), std::nullopt);
  for (const char* table : {"tokens", "codes", "account_keys", "interests", "backup_codes"})
    EXPECT_EQ(store_->inspect(std::string("SELECT COUNT(*) FROM ") + table).at(0).integer(0), 0) << table;
  // The feedback stays, no longer tied to anyone.
  const auto feedback = store_->inspect("SELECT user_id, message FROM feedback");
  // ASSERT, because the next line reads the first row.
  ASSERT_EQ(feedback.size(), 1u);
  EXPECT_TRUE(feedback[0].is_null(0));
}

TEST_P(ServerStore, InterestsAreASetPerAccount) {
  const auto id = confirmed_user("ann@example.com");
  store_->add_interest(id, "payroll", 1000);
  store_->add_interest(id, "bill-pay", 1000);
  store_->add_interest(id, "payroll", 2000);
  // Listed by name, not in the order they were added, and the second "payroll" added nothing.
  EXPECT_EQ(store_->interests(id), (std::vector<std::string>{"bill-pay", "payroll"}));
  store_->remove_interest(id, "payroll");
  EXPECT_EQ(store_->interests(id), (std::vector<std::string>{"bill-pay"}));
}

TEST_P(ServerStore, TextsComeBackByteForByte) {
  // The quotes, the semicolon and the letter outside ASCII would break the statement or change on
  // the way if the name were put into the SQL text or stored in another encoding.
  const auto id = store_->add_unconfirmed_user("zoë@example.com", "Zoë 'Quote\" ; DROP", "h", 1000);
  ASSERT_TRUE(id);
  const auto user = store_->user_by_email("zoë@example.com");
  ASSERT_TRUE(user);
  EXPECT_EQ(user->name, "Zoë 'Quote\" ; DROP");
}

INSTANTIATE_TEST_SUITE_P(Stores, ServerStore, testing::Values(Backend::sqlite, Backend::postgres),
                         server_testing::backend_name);

// Outside the fixture, as it opens a database of its own and runs the migrations by hand.
TEST(ServerMigrations, RunOnceAndRefuseANewerDatabase) {
  const auto dir = testing_support::make_temp_dir("store");
  auto connection = open_sqlite(dir / "server.db");
  migrate(*connection);
  migrate(*connection);  // nothing left to do
  // One row for each migration, so the second run added none.
  EXPECT_EQ(connection->query("SELECT COUNT(*) FROM schema_version").at(0).integer(0), latest_migration());
  // Stands for a database that a later server has already migrated, one version above the latest
  // known here.
  connection->execute("INSERT INTO schema_version (version, applied_at) VALUES ($1, 0)",
                      {std::int64_t{latest_migration() + 1}});
  try {
    migrate(*connection);
    FAIL() << "a newer database was opened";
  } catch (const StoreError& error) {
    // The wording is checked as well, because StoreError is also thrown for other failures.
    EXPECT_NE(std::string(error.what()).find("newer version of the server"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace store
