// The update commands of a development build, and the loop that checks
// for updates in the release build, with a stand-in check.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "testing/test_app.hpp"
#include "updates/check.hpp"

namespace updates {
namespace {

using testing_support::call_command;


TEST(UpdateCommands, ADevelopmentBuildDoesNotUpdateItself) {
  testing_support::TestApp app;
  ASSERT_FALSE(app->config.is_release_build());
  auto answer = call_command(*app, "check_for_update");
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->ok);
  EXPECT_EQ(answer->value, "This copy of Wendrosil doesn't update itself.");
  auto installed = call_command(*app, "installed_update");
  ASSERT_TRUE(installed && installed->ok);
  EXPECT_TRUE(installed->value.is_null());
}

TEST(UpdateLoop, ChecksAtOnceThenAnIntervalAfterEachCheckEnds) {
  using clock = std::chrono::steady_clock;
  std::mutex mutex;
  std::vector<std::pair<clock::time_point, clock::time_point>> checks;  // start, end
  const auto check_length = std::chrono::milliseconds(150);
  const auto interval = std::chrono::milliseconds(250);
  const auto started = clock::now();
  {
    std::jthread loop([&](std::stop_token stop) {
      run_update_loop(
          stop,
          [&] {
            const auto begin = clock::now();
            std::this_thread::sleep_for(check_length);
            std::lock_guard lock(mutex);
            checks.emplace_back(begin, clock::now());
          },
          interval);
    });
    for (int i = 0; i < 600; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      std::lock_guard lock(mutex);
      if (checks.size() >= 3) break;
    }
  }  // stops and joins the loop, which must not wait out its interval
  ASSERT_GE(checks.size(), 3u);
  EXPECT_LT(checks[0].first - started, interval);
  for (size_t i = 1; i < checks.size(); ++i) EXPECT_GE(checks[i].first - checks[i - 1].second, interval);
}

}  // namespace
}  // namespace updates
