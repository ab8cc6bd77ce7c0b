#include "shell/serve.hpp"

#include <gtest/gtest.h>

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/dispatch.hpp"
#include "app_state/app_state.hpp"
#include "lib/args.hpp"
#include "shell/assets.hpp"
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
      options.limits = limits;
      options.on_listening = [&listening](const std::string& at) { listening.set_value(at); };
      status = shell::serve(*app, app::commands(), options);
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
  shell::ConnectionLimits limits;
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
  // A file sent as the body itself is read as the command's bytes.
  auto bytes = client.Post("/ipc/spreadsheet_to_csv", bearer, std::string("PK\x03\x04", 4), "application/octet-stream");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->status, 400);
  EXPECT_EQ(json::parse(bytes->body), json("Couldn't read that spreadsheet: Cannot detect file format"));

  auto missing = post("new_row_id", R"({"table":5})", token);
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 400);
  EXPECT_EQ(json::parse(missing->body),
            json("invalid args `table` for command `new_row_id`: invalid type: integer `5`, expected a string"));
}

// The page's files go out as the program stores them, brotli-compressed, to a
// browser that takes brotli, plainly to any other; the files named after
// their content are kept for good, the start page is asked again.
TEST_F(ServeLoopbackTest, AssetsGoOutAsStoredWithTheirCachingHeaders) {
  const shell::Asset* script = nullptr;
  for (const auto& asset : shell::embedded_assets())
    if (asset.path.starts_with("/assets/") && asset.path.ends_with(".js")) script = &asset;
  ASSERT_TRUE(script);
  const std::string path(script->path);
  const std::string plain = *shell::load_asset(path);

  httplib::Client client("127.0.0.1", port);
  client.set_decompress(false);  // the bytes as sent
  auto get = [&](const std::string& at, httplib::Headers headers) {
    auto answer = client.Get(at, headers);
    EXPECT_TRUE(answer) << at;
    return answer;
  };
  auto expect_page_headers = [&](const httplib::Response& answer, const char* cache_control) {
    EXPECT_EQ(answer.get_header_value("Cache-Control"), cache_control);
    EXPECT_EQ(answer.get_header_value("Vary"), "Accept-Encoding");
    EXPECT_EQ(answer.get_header_value("Content-Security-Policy"), app->config.content_security_policy);
    EXPECT_EQ(answer.get_header_value("X-Content-Type-Options"), "nosniff");
  };

  const char* immutable = "public, max-age=31536000, immutable";
  auto compressed = get(path, {{"Accept-Encoding", "gzip, deflate, br, zstd"}});
  EXPECT_EQ(compressed->status, 200);
  EXPECT_EQ(compressed->get_header_value("Content-Encoding"), "br");
  EXPECT_EQ(compressed->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
  EXPECT_TRUE(compressed->body == script->compressed);
  expect_page_headers(*compressed, immutable);

  for (const char* accepts : {"gzip, deflate", "br;q=0, gzip", "identity"}) {
    auto uncompressed = get(path, {{"Accept-Encoding", accepts}});
    EXPECT_EQ(uncompressed->status, 200);
    EXPECT_FALSE(uncompressed->has_header("Content-Encoding")) << accepts;
    EXPECT_TRUE(uncompressed->body == plain) << accepts;
    expect_page_headers(*uncompressed, immutable);
  }

  // The start page: asked again, and while unchanged answered without its bytes.
  auto page = get("/", {{"Accept-Encoding", "br"}});
  EXPECT_EQ(page->status, 200);
  expect_page_headers(*page, "no-cache");
  const std::string etag = page->get_header_value("ETag");
  EXPECT_FALSE(etag.empty());
  auto unchanged = get("/index.html", {{"Accept-Encoding", "br"}, {"If-None-Match", etag}});
  EXPECT_EQ(unchanged->status, 304);
  EXPECT_TRUE(unchanged->body.empty());
  expect_page_headers(*unchanged, "no-cache");
  EXPECT_EQ(get("/", {{"If-None-Match", "W/\"another\""}})->status, 200);
  expect_page_headers(*get("/favicon.svg", {}), "no-cache");

  // The host check stands before the files too.
  auto rebound = get(path, {{"Host", "evil.example:" + std::to_string(port)}});
  EXPECT_EQ(rebound->status, 403);
  EXPECT_EQ(get("/assets/missing-12345678.js", {})->status, 404);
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

// A raw client socket, for requests that a well-behaved client never sends.
int connect_to(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Everything the server sends until it closes the connection or `wait` passes.
std::string read_until_closed(int fd, std::chrono::milliseconds wait) {
  std::string got;
  const auto until = std::chrono::steady_clock::now() + wait;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd polled{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&polled, 1, static_cast<int>(left.count())) <= 0) return got + "<still open>";
    char buffer[4096];
    const auto n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return got;
    got.append(buffer, static_cast<std::size_t>(n));
  }
}

// Browser mode with a short request deadline, as a test can wait for it.
class GuardedServeTest : public ServeLoopbackTest {
 protected:
  GuardedServeTest() {
    limits.request_deadline = std::chrono::seconds(1);
    limits.max_unauthenticated = 16;
  }
};

// Forty clients without the token, each sending a byte now and then and never
// finishing its request: the page's call is still answered, and every one of
// them is cut off (the oldest when too many wait, the rest at the deadline).
TEST_F(GuardedServeTest, SlowClientsHoldNoWorkerThePageNeeds) {
  const std::string request = "POST /ipc/take_opened_file HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\nContent-Length: 2\r\n\r\n{}";
  std::vector<int> slow;
  for (int i = 0; i < 40; ++i) {
    int fd = connect_to(port);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::send(fd, request.data(), 1, MSG_NOSIGNAL), 1);
    slow.push_back(fd);
  }
  std::atomic<bool> stop{false};
  std::thread trickle([&] {
    for (std::size_t sent = 1; sent < request.size() && !stop; ++sent) {
      for (int fd : slow) (void)::send(fd, request.data() + sent, 1, MSG_NOSIGNAL);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });

  app->opened_file.set("/home/ada/Books.wsl");
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(3, 0);
  auto taken = client.Post("/ipc/take_opened_file", {{"Authorization", "Bearer " + token}}, "{}", "application/json");
  // No ASSERT before the trickle thread is joined.
  EXPECT_TRUE(taken) << "the page's call got no answer: " << httplib::to_string(taken.error());
  if (taken) {
    EXPECT_EQ(taken->status, 200);
    EXPECT_EQ(json::parse(taken->body), json("/home/ada/Books.wsl"));
  }

  for (int fd : slow) EXPECT_EQ(read_until_closed(fd, std::chrono::seconds(5)).find("<still open>"), std::string::npos);
  stop = true;
  trickle.join();
  for (int fd : slow) ::close(fd);
}

// A body larger than any call needs is refused from its length, before a byte
// of it is read, in a sentence; so is a body of no stated length.
TEST_F(ServeLoopbackTest, BodiesLargerThanAnyCallAreRefusedUnread) {
  struct Case {
    const char* name;
    std::string length_header;
    std::string refusal;
  } cases[] = {
      {"plugin%3Asql%7Cselect", "Content-Length: 200000000", "That call is too large to take."},
      {"spreadsheet_to_csv", "Content-Length: " + std::to_string(shell::max_call_body() + 1), lib::kFileTooLargeText},
      {"take_opened_file", "Transfer-Encoding: chunked", "A call must say how long it is."},
  };
  for (const auto& c : cases) {
    int fd = connect_to(port);
    ASSERT_GE(fd, 0);
    const std::string head = std::string("POST /ipc/") + c.name + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                             std::to_string(port) + "\r\nAuthorization: Bearer " + token +
                             "\r\nContent-Type: application/json\r\n" + c.length_header + "\r\n\r\n";
    ASSERT_EQ(::send(fd, head.data(), head.size(), MSG_NOSIGNAL), static_cast<ssize_t>(head.size()));
    const std::string answer = read_until_closed(fd, std::chrono::seconds(3));
    ::close(fd);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 413")) << c.name << ": " << answer;
    EXPECT_NE(answer.find(json(c.refusal).dump()), std::string::npos) << c.name << ": " << answer;
    // The body was never read: kept open, the connection would take its bytes
    // for the next request. It closes, and the answer says so.
    EXPECT_NE(answer.find("\r\nConnection: close\r\n"), std::string::npos) << c.name << ": " << answer;
    EXPECT_EQ(answer.find("<still open>"), std::string::npos) << c.name << ": " << answer;
  }
  EXPECT_LT(shell::max_call_body(), 100u * 1024 * 1024);
  EXPECT_GT(shell::max_call_body(), 4 * lib::kMaxFileBytes);
}

}  // namespace
