/*
 * Tests the panels at two levels. The first fixture attaches a sink that records panel requests,
 * so the test body can play the page while a save or open call blocks on another thread. The
 * second starts the real server on loopback, reads its event stream as a page would and posts the
 * answers over HTTP. In both, a test waits for the request to arrive before it answers, because
 * the one-time id is known only from that request.
 */
#include "shell/page_panels.hpp"

#include <gtest/gtest.h>

#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "app/dispatch.hpp"
#include "app_state/app_state.hpp"
#include "shell/serve.hpp"
#include "testing/test_app.hpp"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// ---- the panels on their own, with a sink that records the requests --------

class PagePanelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sink is called on the thread that asks for the panel, so the list is shared with the
    // test thread under the mutex.
    sink = events.attach([this](const std::string& name, const json& payload) {
      std::lock_guard lock(mutex);
      if (name == "panel-request") requests.push_back(payload);
      arrived.notify_all();
    });
  }

  // The next request the page was sent.
  json next_request() {
    // taken counts the requests already handed out, so one that arrived before this call is still
    // found and none is returned twice. After 10 seconds without a new one the result is null,
    // which the callers' is_object checks turn into a failure.
    std::unique_lock lock(mutex);
    arrived.wait_for(lock, 10s, [&] { return requests.size() > taken; });
    return requests.size() > taken ? requests[taken++] : json(nullptr);
  }

  // save blocks until it is answered, so it needs a thread of its own. The panels are captured by
  // reference and must live until save has returned.
  std::future<lib::Result<std::optional<std::string>>> save_later(shell::PagePanels& panels) {
    return std::async(std::launch::async, [&panels] {
      return panels.save({"Sales.csv", "CSV spreadsheet", {"csv"}});
    });
  }

  app_state::Events events;
  int sink = 0;
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<json> requests;
  size_t taken = 0;
};

TEST_F(PagePanelsTest, AsksThePageAndTakesOnlyTheOpenPanelsAnswerOnce) {
  shell::PagePanels panels(events);
  auto saved = save_later(panels);
  json request = next_request();
  ASSERT_TRUE(request.is_object());
  std::string id = request["id"];
  // 16 random bytes written as hex give 32 characters.
  EXPECT_GE(id.size(), 32u);
  // ordered_json compares members in order, so this also checks that the id comes first.
  EXPECT_EQ(request, json({{"id", id}, {"kind", "save"}, {"fileName", "Sales.csv"}, {"filterName", "CSV spreadsheet"},
                           {"extensions", {"csv"}}, {"multiple", false}}));

  // A second panel waits for nobody: it is refused at once.
  auto second = panels.open({true, std::nullopt, {}});
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "A file panel is already open. Finish with it first.");

  // The first two have the right shape but an id of the wrong length; the others fail the shape
  // check.
  const json refused[] = {
      {{"id", id + "0"}, {"paths", {"/tmp/a.csv"}}},
      {{"id", ""}, {"paths", nullptr}},
      {{"id", id}},                            // no paths
      {{"id", id}, {"paths", "/tmp/a.csv"}},   // not a list
      {{"id", id}, {"paths", {1}}},
      {{"paths", {"/tmp/a.csv"}}},
      json::array(),
  };
  // A refused answer must not use up the panel: the correct one below still has to be accepted.
  for (const auto& body : refused) EXPECT_FALSE(panels.answer(body)) << body;
  ASSERT_TRUE(panels.answer({{"id", id}, {"paths", {"/tmp/Sales.csv"}}}));
  // Refused whether or not the waiting thread has woken yet: either answered_ is still set or the
  // panel has already been closed.
  EXPECT_FALSE(panels.answer({{"id", id}, {"paths", {"/tmp/other.csv"}}})) << "an id is good for one answer";

  auto chosen = saved.get();
  ASSERT_TRUE(chosen);
  EXPECT_EQ(*chosen, std::optional<std::string>("/tmp/Sales.csv"));

  // The next panel has an id of its own; the old one is stale.
  auto opened = std::async(std::launch::async, [&] { return panels.open({true, "Statements", {"csv", "pdf"}}); });
  json open_request = next_request();
  EXPECT_NE(open_request["id"], json(id));
  EXPECT_EQ(open_request["kind"], "open");
  EXPECT_EQ(open_request["fileName"], nullptr);
  EXPECT_EQ(open_request["multiple"], true);
  // Sent while the second panel is open, so it is refused for its id and not for want of a panel.
  EXPECT_FALSE(panels.answer({{"id", id}, {"paths", nullptr}}));
  ASSERT_TRUE(panels.answer({{"id", open_request["id"]}, {"paths", nullptr}}));
  auto none = opened.get();
  ASSERT_TRUE(none);
  // Cancelling an open panel is a success with an empty list, not an error.
  EXPECT_TRUE(none->empty());
}

TEST_F(PagePanelsTest, APageThatNeverAnswersCountsAsCancelled) {
  shell::PagePanels panels(events, 100ms);
  // Can run on the test's own thread, since the wait ends by itself after 100 ms.
  auto chosen = panels.save({"Sales.csv", "CSV spreadsheet", {"csv"}});
  ASSERT_TRUE(chosen);
  EXPECT_FALSE(*chosen);
  // The sink kept the request, so its id can still be read after the panel has timed out.
  std::string id = next_request()["id"];
  EXPECT_FALSE(panels.answer({{"id", id}, {"paths", {"/tmp/late.csv"}}})) << "too late";
}

TEST_F(PagePanelsTest, ClosingAnswersAWaitingPanelAsCancelled) {
  auto panels = std::make_unique<shell::PagePanels>(events);
  auto saved = save_later(*panels);
  // Makes sure save is inside ask_page before the panels are destroyed. Without this wait the
  // other thread could call save on an object that is already gone.
  ASSERT_TRUE(next_request().is_object());
  // Returns only after ask_page has closed its panel, although the default patience is ten
  // minutes.
  panels.reset();
  auto chosen = saved.get();
  ASSERT_TRUE(chosen);
  EXPECT_FALSE(*chosen);
}

TEST_F(PagePanelsTest, FailsWhenNoPageIsListening) {
  // With the sink gone emit reports no delivery, so save fails at once instead of waiting out its
  // patience.
  events.detach(sink);
  shell::PagePanels panels(events);
  auto chosen = panels.save({"Sales.csv", "CSV spreadsheet", {"csv"}});
  ASSERT_FALSE(chosen);
  EXPECT_EQ(chosen.error(), "The file panel couldn't be shown because the page isn't listening.");
}

// ---- the whole round trip over HTTP on loopback ------------------------------

class PagePanelsLoopbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::canonical(app.root());
    std::promise<std::string> listening;
    auto address = listening.get_future();
    // serve keeps its thread until stop_serving is called, so the address comes back through the
    // promise.
    server = std::thread([this, &listening] {
      shell::ServeOptions options;
      options.on_listening = [&listening](const std::string& at) { listening.set_value(at); };
      shell::serve(*app, app::commands(), options);
    });
    ASSERT_EQ(address.wait_for(10s), std::future_status::ready);
    std::string at = address.get();  // http://127.0.0.1:PORT/#token=TOKEN
    size_t colon = at.find(':', 7);
    port = std::stoi(at.substr(colon + 1, at.find('/', colon) - colon - 1));
    token = at.substr(at.find("#token=") + 7);
  }
  void TearDown() override {
    // The server has to be told to stop before the joins, or they could wait forever. A thread
    // that is still joinable when destroyed would end the whole test program.
    shell::stop_serving();
    if (server.joinable()) server.join();
    if (page.joinable()) page.join();
  }

  httplib::Headers bearer() const { return {{"Authorization", "Bearer " + token}}; }

  httplib::Result post(const std::string& path, const json& body, bool with_token = true) {
    // Each call has a client of its own, so a pick request that is still waiting doesn't hold up
    // the answer posted from another thread. The long read timeout is for that waiting request.
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(30s);
    return client.Post(path, with_token ? bearer() : httplib::Headers{}, body.dump(), "application/json");
  }

  // Opens the page's event stream and hands over the first panel request on it.
  std::future<json> first_panel_request() {
    // Shared with the page thread, which goes on using the promise after this function has
    // returned.
    auto request = std::make_shared<std::promise<json>>();
    auto future = request->get_future();
    page = std::thread([this, request] {
      httplib::Client client("127.0.0.1", port);
      std::string buffer;
      bool delivered = false;
      client.Get("/ipc/events", bearer(), [&](const char* data, size_t length) {
        buffer.append(data, length);
        // A blank line ends an event, but a chunk of data may hold part of one or several.
        // Complete events are cut off the front and the rest stays in the buffer for the next
        // chunk.
        for (size_t end; (end = buffer.find("\n\n")) != std::string::npos; buffer.erase(0, end + 2)) {
          std::string event = buffer.substr(0, end);
          if (!event.starts_with("event: panel-request\n")) continue;
          request->set_value(json::parse(event.substr(event.find("data: ") + 6)));
          delivered = true;
          // Returning false ends the stream, which also keeps the promise from being set a second
          // time.
          return false;  // the page has what it needs
        }
        return true;
      });
      // If the stream ends without a request, the test gets null and fails its is_object check
      // instead of waiting for a value that never comes.
      if (!delivered) request->set_value(nullptr);
    });
    // The stream is attached once an event reaches it.
    for (int i = 0; i < 500 && !app->events.emit("probe", json::object()); ++i) std::this_thread::sleep_for(10ms);
    return future;
  }

  testing_support::TestApp app;
  fs::path folder;
  std::thread server;
  std::thread page;
  int port = 0;
  std::string token;
};

TEST_F(PagePanelsLoopbackTest, SavePanelAnsweredByThePageThenTheExportIsWritten) {
  auto request = first_panel_request();
  // The pick request gets its response only after the panel is answered, so it can't be posted
  // from the thread that answers.
  auto picked = std::async(std::launch::async, [&] {
    return post("/ipc/pick_save_path", {{"fileName", "Sales by month.csv"}, {"filterName", "CSV spreadsheet"}, {"extensions", {"csv"}}});
  });
  ASSERT_EQ(request.wait_for(10s), std::future_status::ready);
  json shown = request.get();
  ASSERT_TRUE(shown.is_object());
  EXPECT_EQ(shown["fileName"], "Sales by month.csv");

  fs::path chosen = folder / "Sales by month";  // typed without an extension
  auto without_token = post("/ipc/panel-answer", {{"id", shown["id"]}, {"paths", {chosen.string()}}}, false);
  ASSERT_TRUE(without_token);
  // This carried the correct id, yet the panel stays open: the same id is accepted below once the
  // token is sent.
  EXPECT_EQ(without_token->status, 401);
  auto wrong_id = post("/ipc/panel-answer", {{"id", "0123"}, {"paths", {"/etc/passwd.csv"}}});
  ASSERT_TRUE(wrong_id);
  EXPECT_EQ(wrong_id->status, 400);
  EXPECT_EQ(json::parse(wrong_id->body), json("That file panel is no longer open."));
  auto answered = post("/ipc/panel-answer", {{"id", shown["id"]}, {"paths", {chosen.string()}}});
  ASSERT_TRUE(answered);
  EXPECT_EQ(answered->status, 200);

  auto pick = picked.get();
  ASSERT_TRUE(pick);
  ASSERT_EQ(pick->status, 200) << pick->body;
  std::string path = json::parse(pick->body);
  // The answer named "Sales by month", and the picked path comes back with ".csv" added.
  EXPECT_EQ(path, (folder / "Sales by month.csv").string());

  const std::string contents = "Month,Sales\r\n2024-01,\"1,250.00\"\r\n";
  auto written = post("/ipc/write_csv_file", {{"path", path}, {"contents", contents}});
  ASSERT_TRUE(written);
  ASSERT_EQ(written->status, 200) << written->body;
  // Read as binary so the "\r\n" line ends are compared byte for byte.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream back;
  back << in.rdbuf();
  EXPECT_EQ(back.str(), contents);

  // The refused answer registered nothing.
  auto other = post("/ipc/write_csv_file", {{"path", "/etc/passwd.csv"}, {"contents", "x"}});
  // The request itself gets a response; the refusal is in its body.
  ASSERT_TRUE(other);
  EXPECT_EQ(json::parse(other->body), json("Choose the file again (Wendrosil only opens and saves files you pick or drop on it)."));
}

TEST_F(PagePanelsLoopbackTest, CancelledOpenPanelAnswersAnEmptyList) {
  auto request = first_panel_request();
  auto picked = std::async(std::launch::async, [&] { return post("/ipc/pick_open_paths", {{"multiple", true}}); });
  ASSERT_EQ(request.wait_for(10s), std::future_status::ready);
  json shown = request.get();
  ASSERT_TRUE(shown.is_object());
  EXPECT_EQ(shown["kind"], "open");
  // The pick request named no extensions, and the page still gets an empty list for them.
  EXPECT_EQ(shown["extensions"], json::array());
  ASSERT_EQ(post("/ipc/panel-answer", {{"id", shown["id"]}, {"paths", nullptr}})->status, 200);
  auto pick = picked.get();
  ASSERT_TRUE(pick);
  EXPECT_EQ(pick->status, 200);
  // A cancelled panel reaches the caller as status 200 with [], so it can't be mistaken for a
  // failure.
  EXPECT_EQ(json::parse(pick->body), json::array());
}

}  // namespace
