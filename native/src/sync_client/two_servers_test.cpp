// Three computers through two account server processes that share one
// PostgreSQL database, as an operator runs several behind one address:
// pushing at the same moment never numbers two sets alike, every set reaches
// everyone, and after random changes made while the server was down the
// three copies end identical with every transaction balanced.
//
// The random run takes SYNC_PROPERTY_SEEDS seeds (3 by default) starting
// from SYNC_PROPERTY_FIRST_SEED (else from the clock); each seed is printed
// so a failing one can be run again alone.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <thread>

#include "sync_client/roles.hpp"
#include "testing/real_sync_server.hpp"
#include "testing/sync_computer.hpp"
#include "writes/write_path.hpp"

namespace sync_two_servers_checks {

using json = nlohmann::ordered_json;
using testing_support::AccountServerProcess;
using testing_support::SyncComputer;

constexpr const char* kAnn = "ann@example.com";
constexpr const char* kBob = "bob@example.com";

class TwoServersOnePostgres : public ::testing::Test {
 protected:
  void SetUp() override {
    sync_client::clear_role_cache();
    try {
      database = testing_support::TestPostgres::shared().new_database();
    } catch (const std::exception& error) {
      FAIL() << "PostgreSQL didn't start: " << error.what();
    }
    // Made per test: each test's folders, the servers' among them, go when
    // it ends.
    first = std::make_unique<AccountServerProcess>(AccountServerProcess::Options{{}, database});
    second = std::make_unique<AccountServerProcess>(AccountServerProcess::Options{{}, database});
  }

  std::string database;

  // Ann shares `ref` from a computer on the first process; Ann's second
  // computer and Bob (invited as a bookkeeper) work through the second.
  std::vector<std::unique_ptr<SyncComputer>> three_computers(const std::string& ref) {
    std::vector<std::unique_ptr<SyncComputer>> computers;
    auto a = std::make_unique<SyncComputer>(testing_support::real_server_link(*first), kAnn);
    a->new_company("Acme " + ref, ref);
    EXPECT_EQ(a->ok("sync_share")["state"], "up_to_date");
    json invitation =
        a->ok("people_invite", {{"email", kBob}, {"name", "Bob"}, {"role", "bookkeeper"}, {"emailCode", false}});
    auto b = std::make_unique<SyncComputer>(testing_support::real_server_link(*second), kAnn);
    auto c = std::make_unique<SyncComputer>(testing_support::real_server_link(*second), kBob);
    EXPECT_EQ(c->ok("people_accept", {{"code", invitation["code"]}})["ready"], true);
    for (SyncComputer* joiner : {b.get(), c.get()}) {
      json path = joiner->ok("sync_open_shared", {{"companyRef", ref}});
      EXPECT_TRUE(path.is_string()) << path.dump();
      if (path.is_string()) joiner->open(path.get<std::string>());
    }
    computers.push_back(std::move(a));
    computers.push_back(std::move(b));
    computers.push_back(std::move(c));
    return computers;
  }

  // Passes on all three at once, round after round, until a round leaves
  // every computer up to date at one head; false when ten rounds don't.
  static bool passes_until_quiet(std::vector<std::unique_ptr<SyncComputer>>& computers) {
    for (int round = 0; round < 10; ++round) {
      std::vector<json> statuses(computers.size());
      std::vector<std::thread> threads;
      for (std::size_t i = 0; i < computers.size(); ++i)
        threads.emplace_back([&, i] { statuses[i] = computers[i]->ok("sync_now"); });
      for (auto& thread : threads) thread.join();
      std::set<std::int64_t> heads;
      bool quiet = true;
      for (std::size_t i = 0; i < computers.size(); ++i) {
        quiet = quiet && statuses[i]["state"] == "up_to_date" && statuses[i]["waiting"] == 0;
        heads.insert(computers[i]->number("SELECT last_seq FROM sync_state"));
      }
      if (quiet && heads.size() == 1) return true;
    }
    return false;
  }

  // The set numbers and client ids the server hands `email` for `ref`, page
  // by page from the start: each must come once.
  void expect_each_number_once(AccountServerProcess& server, const std::string& email, const std::string& ref,
                               std::int64_t head) {
    const std::string token = testing_support::real_server_link(server).new_token(email);
    std::set<std::int64_t> seqs;
    std::set<std::string> client_ids;
    std::int64_t after = 0;
    for (int page = 0; page < 100; ++page) {
      auto [status, answer] =
          server.send("GET", "/api/sync/" + ref + "/changes?after=" + std::to_string(after), nullptr, token);
      ASSERT_EQ(status, 200) << answer.dump();
      for (const auto& set : answer["sets"]) {
        EXPECT_TRUE(seqs.insert(set["seq"].get<std::int64_t>()).second) << "set " << set["seq"] << " came twice";
        // A client id is the sending computer's own: unique with its number.
        const std::string sender = set["device"].dump() + "/" + set["client_id"].get<std::string>();
        EXPECT_TRUE(client_ids.insert(sender).second) << sender;
        after = set["seq"];
      }
      if (after >= answer["head"].get<std::int64_t>()) break;
    }
    EXPECT_EQ(static_cast<std::int64_t>(seqs.size()), head);
    if (!seqs.empty()) EXPECT_EQ(*seqs.rbegin(), head);
  }

  std::unique_ptr<AccountServerProcess> first;
  std::unique_ptr<AccountServerProcess> second;
};

TEST_F(TwoServersOnePostgres, PushesAtOnceThroughBothNeverShareANumberAndEveryoneGetsEverySet) {
  auto computers = three_computers("at-once");
  constexpr int kRounds = 12;
  std::vector<int> made(computers.size(), 0);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < computers.size(); ++i)
    threads.emplace_back([&, i] {
      for (int round = 0; round < kRounds; ++round) {
        for (int n = 0; n <= round % 3; ++n, ++made[i])
          computers[i]->journal(100 + static_cast<std::int64_t>(i), "c" + std::to_string(i) + " r" + std::to_string(round));
        computers[i]->ok("sync_now");
      }
    });
  for (auto& thread : threads) thread.join();
  ASSERT_TRUE(passes_until_quiet(computers));

  const int total = made[0] + made[1] + made[2];
  const std::int64_t head = computers[0]->number("SELECT last_seq FROM sync_state");
  EXPECT_EQ(head, total);
  for (auto& computer : computers)
    EXPECT_EQ(computer->number("SELECT COUNT(*) FROM transactions"), total) << "computer " << computer->device();
  expect_each_number_once(*first, kAnn, "at-once", head);
  expect_each_number_once(*second, kBob, "at-once", head);

  // The shared database holds the sets and the copy as ciphertext only (the
  // company's name is the one thing sharing sends in the clear).
  const std::string dump = testing_support::TestPostgres::shared().dump(database);
  ASSERT_NE(dump.find("at-once"), std::string::npos);
  for (const char* plain : {"c0 r1", "c2 r11", "SQLite format"})
    EXPECT_EQ(dump.find(plain), std::string::npos) << plain;
}

// --- The random run ----------------------------------------------------------

// One random change through the write path: a new journal, new amounts on
// one, a journal deleted, a new payee or a payee renamed. Amounts change on
// both lines at once, as the app saves a journal.
void random_change(SyncComputer& computer, std::mt19937_64& random) {
  auto pick = [&](const std::string& table) -> std::int64_t {
    const std::int64_t count = computer.number("SELECT COUNT(*) FROM " + table);
    if (count <= 0) return 0;
    const std::int64_t offset = static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(count));
    return computer.number("SELECT id FROM " + table + " ORDER BY id LIMIT 1 OFFSET " + std::to_string(offset));
  };
  // A name this computer's payees don't have yet: the same name on two
  // computers is a clash the sync settles, but on one computer the write is
  // refused before anything is synced.
  auto unused_payee_name = [&](const std::string& prefix) {
    for (;;) {
      const std::string name = prefix + std::to_string(random() % 1000);
      if (computer.number("SELECT COUNT(*) FROM payees WHERE name = '" + name + "'") == 0) return name;
    }
  };
  const std::int64_t cents = 1 + static_cast<std::int64_t>(random() % 100000);
  const int kind = static_cast<int>(random() % 5);
  if (kind == 0) {
    computer.journal(cents, "random");
    return;
  }
  if (kind == 3) {
    computer.payee(unused_payee_name("Payee "));
    return;
  }
  const std::int64_t id = pick(kind == 4 ? "payees" : "transactions");
  if (id <= 0) {
    computer.journal(cents, "random");
    return;
  }
  const std::string ids = std::to_string(id);
  std::string sql;
  if (kind == 1)
    sql = "UPDATE splits SET amount = CASE WHEN amount > 0 THEN " + std::to_string(cents) + " ELSE -" +
          std::to_string(cents) + " END WHERE transaction_id = " + ids;
  else if (kind == 2)
    sql = "DELETE FROM splits WHERE transaction_id = " + ids + "; DELETE FROM transactions WHERE id = " + ids;
  else
    sql = "UPDATE payees SET name = '" + unused_payee_name("Renamed ") + "' WHERE id = " + ids;
  auto saved = writes::gated_write(computer.app(), [&](writes::Write& write) -> lib::Result<json> {
    if (auto done = write.connection().exec(sql); !done) return done.failure();
    return json(nullptr);
  });
  EXPECT_TRUE(saved) << saved.error();
}

// The books as text, row by row in id order, to compare copies.
std::string books_of(SyncComputer& computer) {
  return computer.text(
      "SELECT COALESCE((SELECT group_concat(id || ':' || kind || ':' || date || ':' || COALESCE(memo, ''), '|') FROM "
      "(SELECT * FROM transactions ORDER BY id)), '') || '#' || "
      "COALESCE((SELECT group_concat(id || ':' || transaction_id || ':' || account_id || ':' || amount, '|') FROM "
      "(SELECT * FROM splits ORDER BY id)), '') || '#' || "
      "COALESCE((SELECT group_concat(id || ':' || name, '|') FROM (SELECT * FROM payees ORDER BY id)), '')");
}

std::uint64_t first_seed() {
  if (const char* given = std::getenv("SYNC_PROPERTY_FIRST_SEED")) return std::strtoull(given, nullptr, 10);
  return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) % 1000000;
}

int seed_count() {
  if (const char* given = std::getenv("SYNC_PROPERTY_SEEDS")) return std::max(1, std::atoi(given));
  return 3;
}

TEST_F(TwoServersOnePostgres, RandomChangesWhileTheServerIsDownEndInIdenticalBalancedBooks) {
  const std::uint64_t start = first_seed();
  for (int n = 0; n < seed_count(); ++n) {
    const std::uint64_t seed = start + static_cast<std::uint64_t>(n);
    std::printf("sync property run: seed %llu (again: SYNC_PROPERTY_FIRST_SEED=%llu SYNC_PROPERTY_SEEDS=1)\n",
                static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed));
    std::fflush(stdout);
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::string ref = "prop-" + std::to_string(seed);
    auto computers = three_computers(ref);
    // Shared rows to quarrel over.
    for (int i = 0; i < 4; ++i) computers[0]->journal(1000 * (i + 1), "shared " + std::to_string(i));
    computers[0]->payee("Shared payee");
    ASSERT_TRUE(passes_until_quiet(computers));

    first->stop_for_now();
    second->stop_for_now();
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < computers.size(); ++i)
      threads.emplace_back([&, i] {
        std::mt19937_64 random(seed * 31 + i);
        const int changes = 5 + static_cast<int>(random() % 10);
        for (int change = 0; change < changes; ++change) random_change(*computers[i], random);
      });
    for (auto& thread : threads) thread.join();
    first->start_again();
    second->start_again();

    ASSERT_TRUE(passes_until_quiet(computers)) << "the passes didn't settle";
    const std::string books = books_of(*computers[0]);
    for (auto& computer : computers) {
      EXPECT_EQ(books_of(*computer), books) << "computer " << computer->device() << " differs";
      EXPECT_EQ(computer->number("SELECT COUNT(*) FROM (SELECT transaction_id FROM splits GROUP BY transaction_id "
                                 "HAVING SUM(amount) <> 0)"),
                0)
          << "an unbalanced transaction on computer " << computer->device();
      EXPECT_EQ(computer->number("SELECT COUNT(*) FROM transactions t WHERE NOT EXISTS (SELECT 1 FROM splits s WHERE "
                                 "s.transaction_id = t.id)"),
                0)
          << "a transaction without lines on computer " << computer->device();
    }
    if (HasFailure()) return;
  }
}

}  // namespace sync_two_servers_checks
