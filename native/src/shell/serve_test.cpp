#include "shell/serve.hpp"

#include <gtest/gtest.h>

#include <httplib.h>

#include <future>
#include <thread>

#include <nlohmann/json.hpp>

#include "lib/app.hpp"
#include "testing/test_app.hpp"

namespace {

using json = nlohmann::ordered_json;

TEST(ServeTest, AddressCarriesPortAndToken) {
  EXPECT_EQ(shell::serve_address(8123, "abc123"), "http://127.0.0.1:8123/#token=abc123");
}

TEST(ServeTest, OnlyItsOwnHostIsAllowed) {
  EXPECT_TRUE(shell::host_allowed("127.0.0.1:8123", 8123));
  EXPECT_TRUE(shell::host_allowed("localhost:8123", 8123));
  for (const char* host : {"127.0.0.1", "localhost", "127.0.0.1:8124", "127.0.0.1:81230", "localhost:812",
                           "evil.example:8123", "localhost.evil.example:8123", "127.0.0.2:8123", "[::1]:8123",
                           "", "127.0.0.1:8123 ", "LOCALHOST:8123"})
    EXPECT_FALSE(shell::host_allowed(host, 8123)) << host;
}

// The browser-mode server on loopback: the page and the bridge behind the token.
class ServeLoopbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::promise<std::string> listening;
    auto address = listening.get_future();
    server = std::thread([this, &listening] {
      shell::ServeOptions options;
      options.on_listening = [&listening](const std::string& at) { listening.set_value(at); };
      status = shell::serve(*app, options);
    });
    ASSERT_EQ(address.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    std::string at = address.get();  // http://127.0.0.1:PORT/#token=TOKEN
    size_t colon = at.find(':', 7);
    size_t slash = at.find('/', colon);
    port = std::stoi(at.substr(colon + 1, slash - colon - 1));
    token = at.substr(at.find("#token=") + 7);
  }
  void TearDown() override {
    shell::stop_serving();
    if (server.joinable()) server.join();
  }

  httplib::Result post(const std::string& name, const std::string& body, const std::string& bearer,
                       const std::string& host = "") {
    httplib::Client client("127.0.0.1", port);
    httplib::Headers headers;
    if (!bearer.empty()) headers.emplace("Authorization", "Bearer " + bearer);
    if (!host.empty()) headers.emplace("Host", host);
    return client.Post("/ipc/" + name, headers, body, "application/json");
  }

  testing_support::TestApp app;
  std::thread server;
  int status = -1;
  int port = 0;
  std::string token;
};

TEST_F(ServeLoopbackTest, ServesThePageAndAnswersCallsWithTheToken) {
  httplib::Client client("127.0.0.1", port);
  auto page = client.Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("<div id=\"root\">"), std::string::npos);
  EXPECT_EQ(page->get_header_value("Content-Security-Policy"), app->config.content_security_policy);

  auto version = post("plugin%3Aapp%7Cversion", "{}", token);
  ASSERT_TRUE(version);
  EXPECT_EQ(version->status, 200);
  EXPECT_EQ(json::parse(version->body), json("0.1.45"));

  auto refused = post("plugin%3Awindow%7Cset_size", "{}", token);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 400);
  EXPECT_EQ(json::parse(refused->body), json("Command plugin:window|set_size not allowed by ACL"));

  httplib::Headers bearer = {{"Authorization", "Bearer " + token}};
  auto bytes = client.Post("/ipc/spreadsheet_to_csv", bearer, std::string("PK\x03\x04", 4), "application/octet-stream");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->status, 400);
  EXPECT_EQ(json::parse(bytes->body),
            json("command spreadsheet_to_csv expected a value for key bytes but the IPC call used a bytes payload"));

  auto missing = post("new_row_id", R"({"table":5})", token);
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 400);
  EXPECT_EQ(json::parse(missing->body),
            json("invalid args `table` for command `new_row_id`: invalid type: integer `5`, expected a string"));
}

TEST_F(ServeLoopbackTest, RefusesCallsWithoutTheTokenOrFromAnotherHost) {
  std::string same_length = token;
  same_length.back() = same_length.back() == '0' ? '1' : '0';
  for (const std::string& bearer : {std::string(), std::string("wrong"), token + "x", same_length}) {
    auto answer = post("take_opened_file", "{}", bearer);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 401) << bearer;
  }
  app->opened_file.set("/home/ada/Books.wsl");
  auto rebound = post("take_opened_file", "{}", token, "evil.example:" + std::to_string(port));
  ASSERT_TRUE(rebound);
  EXPECT_EQ(rebound->status, 403);
  // The refused calls took nothing: the opened file is still there for the real page.
  auto taken = post("take_opened_file", "{}", token, "localhost:" + std::to_string(port));
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->status, 200);
  EXPECT_EQ(json::parse(taken->body), json("/home/ada/Books.wsl"));
}

TEST(ServeTest, OnlyItsOwnPageIsAnAllowedOrigin) {
  EXPECT_TRUE(shell::origin_allowed("http://127.0.0.1:8123", 8123));
  EXPECT_TRUE(shell::origin_allowed("http://localhost:8123", 8123));
  for (const char* origin : {"https://127.0.0.1:8123", "http://127.0.0.1:8124", "http://evil.example",
                             "http://127.0.0.1:8123.evil.example", "null", "", "app://local", "http://127.0.0.1:8123/"})
    EXPECT_FALSE(shell::origin_allowed(origin, 8123)) << origin;
}

// A page served from another site: it has no token, but even with one its
// calls and the event stream are refused, and no answer carries a header
// that would let its script read it.
TEST_F(ServeLoopbackTest, AnotherSitesPageCanNeitherCallNorRead) {
  app->opened_file.set("/home/ada/Books.wsl");
  httplib::Client client("127.0.0.1", port);
  const httplib::Headers foreign = {{"Origin", "http://evil.example"}, {"Authorization", "Bearer " + token}};
  auto call = client.Post("/ipc/take_opened_file", foreign, "{}", "application/json");
  ASSERT_TRUE(call);
  EXPECT_EQ(call->status, 403);
  EXPECT_FALSE(call->has_header("Access-Control-Allow-Origin"));

  auto preflight = client.Options("/ipc/take_opened_file",
                                  {{"Origin", "http://evil.example"}, {"Access-Control-Request-Method", "POST"},
                                   {"Access-Control-Request-Headers", "authorization"}});
  ASSERT_TRUE(preflight);
  EXPECT_GE(preflight->status, 400);
  EXPECT_FALSE(preflight->has_header("Access-Control-Allow-Origin"));
  EXPECT_FALSE(preflight->has_header("Access-Control-Allow-Headers"));

  auto events = client.Get("/ipc/events", foreign);
  ASSERT_TRUE(events);
  EXPECT_EQ(events->status, 403);
  for (const std::string& bearer : {std::string(), std::string("Bearer wrong")}) {
    httplib::Headers headers;
    if (!bearer.empty()) headers.emplace("Authorization", bearer);
    auto stream = client.Get("/ipc/events", headers);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->status, 401);
  }
  auto rebound = client.Get("/ipc/events", {{"Host", "evil.example:" + std::to_string(port)}, {"Authorization", "Bearer " + token}});
  ASSERT_TRUE(rebound);
  EXPECT_EQ(rebound->status, 403);

  // The page's own calls, which name its origin, still go through.
  auto own = client.Post("/ipc/take_opened_file",
                         {{"Origin", "http://127.0.0.1:" + std::to_string(port)}, {"Authorization", "Bearer " + token}},
                         "{}", "application/json");
  ASSERT_TRUE(own);
  EXPECT_EQ(own->status, 200);
  EXPECT_EQ(json::parse(own->body), json("/home/ada/Books.wsl"));
  EXPECT_FALSE(own->has_header("Access-Control-Allow-Origin"));
}

}  // namespace
