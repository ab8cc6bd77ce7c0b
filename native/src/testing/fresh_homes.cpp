#include "testing/fresh_homes.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "testing/temp_home.hpp"

namespace testing_support {
namespace {

class FreshHomePerTest : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo&) override { home_ = std::make_unique<TempHome>(); }
  void OnTestEnd(const testing::TestInfo&) override { home_.reset(); }

 private:
  std::unique_ptr<TempHome> home_;
};

}  // namespace

int run_tests_with_fresh_homes(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // The session bus of whoever runs the tests may carry their own keyring:
  // keys written by the tests stay in memory instead, unless a test starts a
  // keyring session of its own or chose a bus for this process
  // (testing/keyring_session.hpp). A bus that isn't there makes nothing
  // start one either.
  const char* chosen = std::getenv(kTestSessionBusVariable);
  setenv("DBUS_SESSION_BUS_ADDRESS", chosen && *chosen ? chosen : kMissingSessionBus, 1);
  // Suite-wide set-up (SetUpTestSuite) runs before the first test's home
  // exists: it gets a home of its own, kept for the whole process.
  TempHome process_home;
  testing::UnitTest::GetInstance()->listeners().Append(new FreshHomePerTest);
  return RUN_ALL_TESTS();
}

}  // namespace testing_support
