#include "sync_client/loop.hpp"

#include <gtest/gtest.h>

#include "app_state/app_state.hpp"
#include "testing/test_app.hpp"

namespace {

// The loop waits for 15 seconds at a time; ending the application must not wait
// for that, whether the loop sleeps on its timer or settles after a wake-up.
TEST(SyncLoop, EndsWithTheApplicationWithoutWaitingForItsTimer) {
  for (bool woken : {false, true}) {
    auto started = std::chrono::steady_clock::now();
    {
      app_state::AppState app(lib::build_config());
      sync_client::spawn_sync_loop(app);
      if (woken) app.sync_wake.notify();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  }
}

TEST(SyncSoon, WakesTheSyncLoopAndAnswersNull) {
  testing_support::TestApp app;
  EXPECT_FALSE(app->sync_wake.pending());
  EXPECT_EQ(testing_support::call_command(*app, "sync_soon")->value, nlohmann::ordered_json(nullptr));
  EXPECT_TRUE(app->sync_wake.pending());
  // Several notifications fold into one wake-up.
  EXPECT_EQ(testing_support::call_command(*app, "sync_soon")->value, nlohmann::ordered_json(nullptr));
  EXPECT_TRUE(app->sync_wake.wait_for(std::chrono::milliseconds(0)));
  EXPECT_FALSE(app->sync_wake.pending());
}

}  // namespace
