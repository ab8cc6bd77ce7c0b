/*
 * Checks how file URLs become paths and how an opened file travels from handle_opened_urls to the
 * take_opened_file command. The fixture attaches an event sink to a test application and collects
 * what it is sent, so a test can compare the announcements with the path the command then hands
 * out. The sink and sent() share the events list under one mutex.
 */
#include "company/opened_file.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "app_state/app_state.hpp"
#include "testing/test_app.hpp"

namespace {

using json = nlohmann::ordered_json;
using testing_support::call_command;
using testing_support::TestApp;

class OpenedFileTest : public ::testing::Test {
 protected:
  OpenedFileTest() {
    app->events.attach([this](const std::string& name, const json& payload) {
      std::lock_guard lock(mutex);
      events.emplace_back(name, payload);
    });
  }

  std::vector<std::pair<std::string, json>> sent() {
    std::lock_guard lock(mutex);
    return events;
  }

  // Goes through the command by name, as a caller of the application would. With no answer it
  // returns a text that matches none of the expected values, so the test fails by comparison and
  // never reads an empty result.
  json take() {
    auto answer = call_command(*app, "take_opened_file");
    EXPECT_TRUE(answer && answer->ok);
    return answer ? answer->value : json("no answer");
  }

  TestApp app;
  std::mutex mutex;
  std::vector<std::pair<std::string, json>> events;
};

TEST_F(OpenedFileTest, FileUrlsBecomeLocalPaths) {
  struct Case {
    const char* url;
    std::optional<std::string> path;
  };
  const Case cases[] = {
      {"file:///home/ada/Books.wsl", "/home/ada/Books.wsl"},
      {"file://localhost/home/ada/Books.wsl", "/home/ada/Books.wsl"},
      {"FILE://LOCALHOST/x.wsl", "/x.wsl"},
      {"file:///home/ada/My%20Books%20%26%20Co.wsl", "/home/ada/My Books & Co.wsl"},
      {"file:///caf%C3%A9/%e2%82%ac.wsl", "/caf\xC3\xA9/\xE2\x82\xAC.wsl"},
      {"file:///a%23b%3Fc.wsl", "/a#b?c.wsl"},  // escaped # and ? are part of the name
      {"file:///a.wsl?query#fragment", "/a.wsl"},
      {"file://server/share/Books.wsl", std::nullopt},  // another host
      {"file://localhost.example/a.wsl", std::nullopt},
      {"file://localhostx/a.wsl", std::nullopt},
      {"file://", std::nullopt},  // no path
      {"file://localhost", std::nullopt},
      {"https://localhost/a.wsl", std::nullopt},
      {"/home/ada/Books.wsl", std::nullopt},
      {"file:///a%2", std::nullopt},    // a cut-off escape
      {"file:///a%zz", std::nullopt},   // not an escape
      {"file:///a%00b", std::nullopt},  // a NUL can't be in a path
  };
  for (const auto& c : cases) EXPECT_EQ(company::file_url_to_path(c.url), c.path) << c.url;
}

TEST_F(OpenedFileTest, OnlyTheFirstLocalFileOfAnOpenIsStoredAndAnnounced) {
  // The first URL names another host and is passed over, the second converts with %20 as a space,
  // and the loop returns before it looks at the third.
  company::handle_opened_urls(*app, {"file://server/first.wsl", "file:///home/ada/second%20one.wsl",
                                     "file:///home/ada/third.wsl"});
  EXPECT_EQ(sent(), (std::vector<std::pair<std::string, json>>{{"file-opened", "/home/ada/second one.wsl"}}));
  EXPECT_EQ(take(), json("/home/ada/second one.wsl"));
  EXPECT_EQ(take(), json(nullptr)) << "taken once, then gone";
}

TEST_F(OpenedFileTest, NothingHappensWhenNoUrlConverts) {
  company::handle_opened_urls(*app, {"https://example.com/a.wsl", "file://server/b.wsl"});
  company::handle_opened_urls(*app, {});
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(take(), json(nullptr));
}

TEST_F(OpenedFileTest, ASecondOpenReplacesAnUntakenFirst) {
  company::handle_opened_urls(*app, {"file:///first.wsl"});
  company::handle_opened_urls(*app, {"file:///second.wsl"});
  // Both opens are announced although only the later path is kept, so the number of events can
  // exceed the number of files to take.
  EXPECT_EQ(sent().size(), 2u);
  EXPECT_EQ(take(), json("/second.wsl"));
  EXPECT_EQ(take(), json(nullptr));
}

TEST_F(OpenedFileTest, AFileOpenedBeforeThePageListensWaitsToBeTaken) {
  // The fixture's own application has its sink from the constructor on, so this case needs a
  // second one that nobody listens to.
  TestApp unwatched;
  company::handle_opened_urls(*unwatched, {"file:///early.wsl"});  // no event sink attached yet
  auto answer = call_command(*unwatched, "take_opened_file");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->value, json("/early.wsl"));
}

}  // namespace
