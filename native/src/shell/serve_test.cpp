// Browser mode over real HTTP on loopback: the token, the Host check and the
// event stream.
#include "shell/serve.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <future>
#include <regex>
#include <thread>

#include "lib/app.hpp"

namespace {

struct RunningServer {
  lib::App app{lib::build_config()};
  std::thread thread;
  int port = 0;
  std::string token;

  RunningServer() {
    std::promise<std::string> address;
    auto listening = address.get_future();
    shell::ServeOptions options;
    options.on_listening = [&address](const std::string& text) { address.set_value(text); };
    thread = std::thread([this, options] { shell::serve(app, options); });
    std::smatch match;
    std::string text = listening.get();
    std::regex pattern(R"(^http://127\.0\.0\.1:(\d+)/#token=([0-9a-f]{64})$)");
    EXPECT_TRUE(std::regex_match(text, match, pattern)) << text;
    port = std::stoi(match[1]);
    token = match[2];
  }
  ~RunningServer() {
    shell::stop_serving();
    thread.join();
  }
};

TEST(ServeTest, HostMustNameThisServer) {
  EXPECT_TRUE(shell::host_allowed("127.0.0.1:8123", 8123));
  EXPECT_TRUE(shell::host_allowed("localhost:8123", 8123));
  EXPECT_FALSE(shell::host_allowed("127.0.0.1:8124", 8123));
  EXPECT_FALSE(shell::host_allowed("127.0.0.1", 8123));
  EXPECT_FALSE(shell::host_allowed("evil.example:8123", 8123));
  EXPECT_FALSE(shell::host_allowed("", 8123));
}

TEST(ServeTest, EventsReachAnOpenStream) {
  RunningServer server;
  httplib::Client client("127.0.0.1", server.port);
  client.set_read_timeout(10, 0);
  std::promise<std::string> received;
  std::string seen;
  bool done = false;
  std::thread reader([&] {
    client.Get("/ipc/events", {{"Authorization", "Bearer " + server.token}},
               [&](const char* data, size_t length) {
                 seen.append(data, length);
                 if (!done && seen.find("\n\n") != std::string::npos) {
                   done = true;
                   received.set_value(seen);
                   return false;  // close the stream
                 }
                 return true;
               });
  });
  // Keep sending until the stream has attached and passed one on.
  auto answer = received.get_future();
  while (answer.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
    server.app.events.emit("file-opened", "/tmp/a b.wendrosil");
  reader.join();
  EXPECT_EQ(answer.get(), "event: file-opened\ndata: \"/tmp/a b.wendrosil\"\n\n");
}

TEST(ServeTest, EventStreamNeedsTheToken) {
  RunningServer server;
  httplib::Client client("127.0.0.1", server.port);
  auto response = client.Get("/ipc/events");
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 401);
}

}  // namespace
