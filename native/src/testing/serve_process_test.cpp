#include "testing/serve_process.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include "testing/build_paths.hpp"
#include "testing/temp_home.hpp"

namespace testing_support {
namespace {

// A driver that starts the program again without stopping it first (the crash
// round does, after some kills) must not leave the earlier one running.
TEST(ServeProcessStart, AProgramStartedAgainLeavesNoEarlierOneRunning) {
  ServeProcess server(program_path(), make_temp_dir("serve-process-home"));
  ASSERT_TRUE(server.start());
  const pid_t first = server.pid();
  ASSERT_TRUE(server.start());
  EXPECT_NE(server.pid(), first);
  EXPECT_EQ(::kill(first, 0), -1) << "the first program is still running";
}

}  // namespace
}  // namespace testing_support
