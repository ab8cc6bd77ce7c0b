// The server against clients that don't behave: bodies far past a route's
// limit or on routes that take none, deep JSON, handshakes never finished,
// headers a byte at a time, and more sign-ins than the server hashes at
// once. Most run against the real wendrosil-server program and watch its
// memory; the request heads' reader is checked case by case.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "api/texts.hpp"
#include "http/request_head.hpp"
#include "testing/https_client.hpp"
#include "testing/raw_client.hpp"
#include "testing/server_process.hpp"
#include "testing/temp_home.hpp"
#include "testing/test_server.hpp"

namespace http {
namespace {

using json = nlohmann::json;
using server_testing::HttpsClient;
using server_testing::RawClient;
using server_testing::ServerProcess;
using namespace std::chrono_literals;

namespace texts = api::texts;

// The real program on a fresh data folder, its port and a signed-in token.
struct RunningServer {
  std::filesystem::path data = testing_support::make_temp_dir("server") / "data";
  ServerProcess process{{"--data", data.string(), "--port", "0", "--login-hash-memory", "8"}};
  int port = 0;
  std::string token;

  RunningServer() {
    if (!process.start()) return;
    port = std::stoi(process.first_line().substr(process.first_line().rfind(':') + 1));
    const HttpsClient client = this->client();
    client.call("POST", "/api/auth/register", json{{"email", "ann@example.com"}, {"password", "key"}, {"name", "Ann"}});
    const auto mails = server_testing::read_outbox(data / "outbox");
    if (mails.empty()) return;
    token = client.call("POST", "/api/auth/login",
                        json{{"email", "ann@example.com"}, {"password", "key"}, {"email_code", mails.back().code}})
                .body.value("token", "");
  }
  HttpsClient client() const { return HttpsClient(process.first_line(), data / "cert.pem"); }
};

// Many connections at once need as many files in this process too.
void allow_many_files() {
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
}

std::string nested_arrays(std::size_t bytes) { return std::string(bytes / 2, '[') + std::string(bytes / 2, ']'); }

// Bodies past a route's limit, on a route that takes none, or on a route the
// caller isn't signed in for: each refused from its head alone, answered
// before a byte of the body was sent, and the server's memory stays flat
// while the bodies keep coming.
TEST(HostileClients, BodiesAreRefusedFromTheirHeadsAndTheServersMemoryStaysFlat) {
  RunningServer server;
  ASSERT_FALSE(server.token.empty()) << server.process.error_output();
  const int pid = server.process.pid();
  const std::int64_t idle = server_testing::resident_kib(pid);
  server_testing::reset_peak_memory(pid);

  const struct Case {
    const char* method;
    const char* path;
    bool signed_in;
    std::size_t length;
    bool nested;  // the body is arrays in arrays, else one letter over and over
    int copies;
    int status;
    const char* text;
  } cases[] = {
      {"GET", "/api/me", false, 64u << 20, false, 2, 401, texts::kSignInAgain},
      {"GET", "/api/me", true, 64u << 20, false, 2, 413, texts::kTakesNoBody},
      {"POST", "/api/auth/login", false, 64u << 20, false, 8, 413, texts::kTooLarge},
      {"POST", "/api/sync/acme/changes", false, 32u << 20, true, 1, 401, texts::kSignInAgain},
  };
  std::vector<std::thread> senders;
  std::vector<std::string> failures(16);
  std::atomic<int> next{0};
  for (const Case& c : cases)
    for (int copy = 0; copy < c.copies; ++copy)
      senders.emplace_back([&, c, slot = next++] {
        RawClient client(server.port, true);
        const std::string head = std::string(c.method) + " " + c.path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                                 (c.signed_in ? "Authorization: Bearer " + server.token + "\r\n" : "") +
                                 "Content-Length: " + std::to_string(c.length) + "\r\n\r\n";
        std::string body;
        if (!client.send(head) || client.read_status(3s, &body) != c.status ||
            json::parse(body, nullptr, false).value("message", "") != c.text)
          failures[slot] = std::string(c.method) + " " + c.path + " wasn't refused from its head: " + body;
        const std::string piece = c.nested ? nested_arrays(1u << 20) : std::string(1u << 20, 'x');
        for (std::size_t sent = 0; sent < c.length && client.send(piece); sent += piece.size()) {
        }
      });
  for (std::thread& sender : senders) sender.join();
  for (const std::string& failure : failures) EXPECT_EQ(failure, "");
  const std::int64_t grown_mib = (server_testing::peak_resident_kib(pid) - idle) / 1024;
  EXPECT_LT(grown_mib, 64) << "the server's memory grew by " << grown_mib << " MiB";

  // A body within its route's limit but nested past the reader's depth is no
  // JSON object for the route, without being parsed.
  const auto deep = server.client().call_raw("POST", "/api/feedback", nested_arrays(60 * 1024));
  EXPECT_EQ(deep.status, 400);
  EXPECT_EQ(deep.body.value("message", ""), texts::kBodyNotJson);
  EXPECT_EQ(server.client().call("GET", "/api/me", std::nullopt, server.token).status, 200);
}

// Connections that never finish their handshake, and connections sending a
// request's head a byte a second: a signed request is answered at once all
// the same, and the server closes each of them within seconds.
TEST(HostileClients, SilentAndSlowClientsHoldNoRequestThreadAndAreClosed) {
  allow_many_files();
  RunningServer server;
  ASSERT_FALSE(server.token.empty()) << server.process.error_output();
  const auto opened = std::chrono::steady_clock::now();
  std::vector<std::unique_ptr<RawClient>> slow;
  for (int i = 0; i < 300; ++i) slow.push_back(std::make_unique<RawClient>(server.port, true));
  std::vector<std::unique_ptr<RawClient>> silent;
  for (int i = 0; i < 300; ++i) silent.push_back(std::make_unique<RawClient>(server.port, false));
  std::atomic<bool> done{false};
  std::thread dripping([&] {
    const std::string head = "GET /api/me HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (std::size_t at = 0; at < head.size() && !done; ++at) {
      for (auto& client : slow) client->send(head.substr(at, 1));
      std::this_thread::sleep_for(1s);
    }
  });

  std::this_thread::sleep_for(1s);
  const auto asked = std::chrono::steady_clock::now();
  const auto answer = server.client().call("GET", "/api/me", std::nullopt, server.token);
  const auto waited = std::chrono::steady_clock::now() - asked;
  EXPECT_EQ(answer.status, 200);
  EXPECT_LT(waited, 2s) << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() << " ms";

  int still_open = 0;
  for (auto* group : {&slow, &silent})
    for (auto& client : *group)
      if (!client->closed_within(std::chrono::duration_cast<std::chrono::milliseconds>(opened + 10s -
                                                                                       std::chrono::steady_clock::now())))
        ++still_open;
  done = true;
  dripping.join();
  EXPECT_EQ(still_open, 0) << "connections still open 10 s after they were opened";
}

// More sign-ins at once than the password lane's threads and queue take: the
// ones past the queue are told to try again at once, and a request of
// another route is answered meanwhile without waiting behind them.
TEST(HostileClients, SignInsPastThePasswordLanesQueueAreToldToTryAgainAndOthersGoOn) {
  server_testing::TestServer server(server_testing::Backend::sqlite, {}, &server_testing::full_cost_hasher(),
                                    ListenerLimits{1, 2});
  const HttpsClient client = server.client();
  client.call("POST", "/api/auth/register", json{{"email", "ann@example.com"}, {"password", "key"}, {"name", "Ann"}});
  const std::string code = server.newest_code("ann@example.com");
  const std::string token =
      client.call("POST", "/api/auth/login", json{{"email", "ann@example.com"}, {"password", "key"}, {"email_code", code}})
          .body.value("token", "");
  ASSERT_FALSE(token.empty());

  std::vector<int> statuses(12);
  std::vector<std::thread> signing_in;
  for (std::size_t i = 0; i < statuses.size(); ++i)
    signing_in.emplace_back([&, i] {
      statuses[i] = client.call("POST", "/api/auth/login", json{{"email", "ann@example.com"}, {"password", "key"}}).status;
    });
  std::this_thread::sleep_for(100ms);
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(client.call("GET", "/api/me", std::nullopt, token).status, 200);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
  for (std::thread& thread : signing_in) thread.join();
  EXPECT_GE(std::count(statuses.begin(), statuses.end(), 200), 3);
  EXPECT_GE(std::count(statuses.begin(), statuses.end(), 503), 1);
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200) + std::count(statuses.begin(), statuses.end(), 503),
            static_cast<long>(statuses.size()));
}

TEST(RequestHeads, AreReadStrictly) {
  const struct {
    const char* head;
    int status;  // 0: read
  } cases[] = {
      {"GET /api/me HTTP/1.1\r\nAuthorization: Bearer t\r\n\r\n", 0},
      {"POST /api/sync/a%2Db/changes?after=3&device=1 HTTP/1.1\r\nContent-Length: 12\r\n\r\n", 0},
      {"GET /api/me HTTP/1.0\r\n\r\n", 0},
      {"GET /api/me HTTP/2.0\r\n\r\n", 400},
      {"GET  /api/me HTTP/1.1\r\n\r\n", 400},
      {"GET api/me HTTP/1.1\r\n\r\n", 400},
      {"GET /api/%zz HTTP/1.1\r\n\r\n", 400},
      {"GET /api/%00 HTTP/1.1\r\n\r\n", 400},
      {"GET /api/me HTTP/1.1\nHost: x\r\n\r\n", 400},
      {"POST /api/me HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 1\r\n\r\n", 400},
      {"POST /api/me HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400},
      {"POST /api/me HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n", 400},
      {"POST /api/me HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 411},
      {"POST /api/me HTTP/1.1\r\nExpect: 200-ok\r\n\r\n", 417},
      {"GET /api/me HTTP/1.1\r\nHost : x\r\n\r\n", 400},
      {"GET /api/me HTTP/1.1\r\nHost: x\r\n folded\r\n\r\n", 400},
      {"GET /api/me HTTP/1.1\r\nX: a\x01\r\n\r\n", 400},
      {"GET /api/me HTTP/1.1\r\nAuthorization: a\r\nAuthorization: b\r\n\r\n", 400},
  };
  for (const auto& c : cases) {
    const ReadHead read = read_request_head(c.head);
    EXPECT_EQ(read.head ? 0 : read.refusal.status, c.status) << c.head;
  }
  const ReadHead read = read_request_head(
      "POST /api/sync/a%2Db/changes?after=3&device=1&x=a+b&after=9 HTTP/1.1\r\nContent-Length: 12\r\n"
      "Expect: 100-Continue\r\nConnection: close\r\nAuthorization:  Bearer tok \r\n\r\n");
  ASSERT_TRUE(read.head);
  EXPECT_EQ(read.head->path, "/api/sync/a-b/changes");
  EXPECT_EQ(read.head->query, (std::map<std::string, std::string>{{"after", "3"}, {"device", "1"}, {"x", "a b"}}));
  EXPECT_EQ(read.head->content_length, 12u);
  EXPECT_TRUE(read.head->expects_continue);
  EXPECT_FALSE(read.head->keep_alive);
  EXPECT_EQ(read.head->authorization, "Bearer tok");
  EXPECT_EQ(read_request_head(std::string("GET / HTTP/1.1\r\nX: ") + std::string(kLongestHead, 'a') + "\r\n\r\n")
                .refusal.status,
            431);
}

}  // namespace
}  // namespace http
