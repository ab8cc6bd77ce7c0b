// Two server processes on one PostgreSQL serving one shared company: pushes
// arriving at both at once never share a sequence number, and every set is
// pulled by everyone.
#include <gtest/gtest.h>
#include <signal.h>

#include <map>
#include <set>
#include <thread>

#include "security/encoding.hpp"
#include "security/secrets.hpp"
#include "testing/https_client.hpp"
#include "testing/postgres_cluster.hpp"
#include "testing/server_process.hpp"
#include "testing/temp_home.hpp"
#include "testing/test_server.hpp"

namespace run {
namespace {

using json = nlohmann::json;
using server_testing::HttpsClient;
using server_testing::ServerProcess;

// The path of the one company every computer here shares; requests append their own endpoint to
// it.
constexpr const char* kCompany = "/api/sync/two-process-co";

// Registers an account, takes the sign-in code from the outbox under `data`, and signs in with it.
// `client` and `data` must belong to the same server process, because each process writes its mail
// into its own folder. A failed sign-in is recorded but doesn't end the test here; the token then
// comes back empty if the answer carries none.
std::string signed_up(const HttpsClient& client, const std::filesystem::path& data, const std::string& email) {
  client.call("POST", "/api/auth/register", json{{"email", email}, {"password", "key"}, {"name", email}});
  std::string code;
  // The loop doesn't stop at a match, so with several mails to one address the last one read gives
  // the code.
  for (const auto& mail : server_testing::read_outbox(data / "outbox"))
    if (mail.to == email) code = mail.code;
  const auto answer =
      client.call("POST", "/api/auth/login", json{{"email", email}, {"password", "key"}, {"email_code", code}});
  EXPECT_EQ(answer.status, 200) << answer.body;
  return answer.body.value("token", "");
}

// One computer: pushes `rounds` batches of one to three sets, pulling first
// whenever the server says others got there before it.
struct Computer {
  const HttpsClient* client;
  std::string token;
  std::int64_t device = 0;
  // The highest sequence number this computer knows. It goes out as `after` with each push, and
  // the server answers 409 when the company has moved past it.
  std::int64_t last_seq = 0;
  // Counts accepted sets, not batches. It also numbers the client ids, so it may grow only once a
  // push is accepted.
  int sent = 0;
  int refusals = 0;
  // run() works on a thread of its own and notes its trouble here; the test reads it after joining
  // the threads, so no lock is needed.
  std::vector<std::string> failures;

  // Reads page after page until `last_seq` reaches the head. Each page reports the head anew, so
  // sets pushed by others meanwhile are fetched too. Taking the last set's number as the position
  // relies on pages being in ascending order.
  void pull_all() {
    for (;;) {
      const auto page = client->call(
          "GET", std::string(kCompany) + "/changes?after=" + std::to_string(last_seq) + "&device=" + std::to_string(device),
          std::nullopt, token);
      if (page.status != 200) return failures.push_back("pull " + std::to_string(page.status));
      for (const auto& set : page.body["sets"]) last_seq = set["seq"];
      if (last_seq >= page.body["head"].get<std::int64_t>()) return;
    }
  }

  void run(int rounds) {
    for (int round = 0; round < rounds; ++round) {
      json sets = json::array();
      // Sizes go 1, 2, 3, 1 and so on: 40 rounds make 13 full cycles of 6 sets and one more set,
      // 79 for each computer.
      const int count = 1 + round % 3;
      for (int i = 0; i < count; ++i)
        sets.push_back({{"client_id", "d" + std::to_string(device) + "-" + std::to_string(sent + i)},
                        {"body", security::to_base64(security::random_bytes(80))}});
      // A refused batch is sent again with the same sets and client ids; only `after` changes,
      // once pull_all has caught up. Any answer but 200 or 409 ends this computer's work.
      for (;;) {
        const auto answer = client->call("POST", std::string(kCompany) + "/changes",
                                         json{{"device", device}, {"after", last_seq}, {"sets", sets}}, token);
        if (answer.status == 200) {
          // An accepted push followed directly on what this computer had seen, so the new head
          // covers its own sets and needs no pull.
          last_seq = answer.body["head"];
          sent += count;
          break;
        }
        if (answer.status != 409) return failures.push_back("push " + std::to_string(answer.status));
        ++refusals;
        pull_all();
      }
    }
  }
};

TEST(ServerSyncProgram, TwoProcessesOnOnePostgresNeverGiveOneSequenceNumberTwice) {
  const std::string database = server_testing::PostgresCluster::shared().new_database();
  const auto folder = testing_support::make_temp_dir("server");
  // The processes share only the database. Each has its own data folder, hence its own certificate
  // and outbox, and port 0 lets the system pick a free port, which the first output line then
  // tells.
  ServerProcess first({"--data", (folder / "a").string(), "--port", "0", "--database", database,
                       "--login-hash-memory", "1"});
  ServerProcess second({"--data", (folder / "b").string(), "--port", "0", "--database", database,
                        "--login-hash-memory", "1"});
  ASSERT_TRUE(first.start()) << first.error_output();
  ASSERT_TRUE(second.start()) << second.error_output();
  // The test makes random bytes in its own process, so libsodium has to be started here as well as
  // in the servers.
  security::start_crypto();
  const HttpsClient a(first.first_line(), folder / "a" / "cert.pem");
  const HttpsClient b(second.first_line(), folder / "b" / "cert.pem");

  // Ann shares through one process and works on two computers; Bob, invited,
  // works through the other.
  const std::string ann = signed_up(a, folder / "a", "ann@example.com");
  ASSERT_EQ(a.call("POST", std::string(kCompany) + "/share",
                   json{{"locked_key", security::to_base64(security::random_bytes(80))}, {"company_name", "Co"}}, ann)
                .status,
            200);
  const std::string proof = security::to_base64(security::random_bytes(32));
  ASSERT_EQ(a.call("POST", std::string(kCompany) + "/invitations",
                   json{{"email", "bob@example.com"}, {"role", "bookkeeper"}, {"proof", proof}}, ann)
                .status,
            200);
  const std::string bob = signed_up(b, folder / "b", "bob@example.com");
  ASSERT_EQ(b.call("POST", "/api/invitations/accept", json{{"proof", proof}}, bob).status, 200);

  // Ann's token was issued by the first process and is used at the second too, so this also shows
  // that sign-ins hold across processes.
  std::vector<Computer> computers = {{&a, ann}, {&b, ann}, {&b, bob}};
  for (auto& computer : computers) {
    const auto registered = computer.client->call("POST", std::string(kCompany) + "/devices", json::object(),
                                                  computer.token);
    ASSERT_EQ(registered.status, 200) << registered.body;
    computer.device = registered.body["device"];
  }
  constexpr int kRounds = 40;
  std::vector<std::thread> threads;
  // Each thread changes just its own element, and the vector mustn't grow while they run, or their
  // references would dangle.
  for (auto& computer : computers) threads.emplace_back([&computer] { computer.run(kRounds); });
  for (auto& thread : threads) thread.join();

  int sent = 0;
  int refusals = 0;
  for (const auto& computer : computers) {
    // The message is built only when the check fails, so front() isn't called on an empty list.
    EXPECT_TRUE(computer.failures.empty()) << computer.failures.front();
    sent += computer.sent;
    refusals += computer.refusals;
  }
  std::printf("%d sets sent by three computers through two processes; %d pushes were told to pull first\n", sent,
              refusals);

  // Every computer pulls every set once: numbers 1 to the head, each once,
  // each client id once.
  for (auto& computer : computers) {
    // Starting again from 0 rather than from `last_seq` brings back the whole history, the
    // computer's own sets included.
    std::int64_t after = 0;
    std::set<std::int64_t> seqs;
    std::set<std::string> client_ids;
    for (;;) {
      const auto page = computer.client->call(
          "GET", std::string(kCompany) + "/changes?after=" + std::to_string(after), std::nullopt, computer.token);
      ASSERT_EQ(page.status, 200);
      for (const auto& set : page.body["sets"]) {
        EXPECT_TRUE(seqs.insert(set["seq"].get<std::int64_t>()).second) << set["seq"];
        EXPECT_TRUE(client_ids.insert(set["client_id"].get<std::string>()).second) << set["client_id"];
        after = set["seq"];
      }
      if (after >= page.body["head"].get<std::int64_t>()) break;
    }
    // As many distinct numbers as sets sent, with the largest equal to that count, leave no room
    // for a gap: 237 sets must be numbered 1 to 237. A skipped number would push the largest past
    // the count.
    EXPECT_EQ(static_cast<int>(seqs.size()), sent);
    EXPECT_EQ(*seqs.rbegin(), sent);
  }
  EXPECT_EQ(first.stop(SIGTERM), 0);
  EXPECT_EQ(second.stop(SIGTERM), 0);
}

}  // namespace
}  // namespace run
