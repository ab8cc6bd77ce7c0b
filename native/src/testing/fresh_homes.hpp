#pragma once
// Runs the GoogleTest tests of this process with HOME and the XDG folders
// pointed at a fresh temporary folder for every test, so no test sees
// another's files or the real home, and the session bus pointed at one that
// isn't there, so no test reaches the real keyring. Each test program's main
// ends here.
namespace testing_support {

inline constexpr const char* kMissingSessionBus = "unix:path=/nonexistent/wendrosil-test-bus";
// A test that runs this program again on a bus of its choosing names the bus
// here (see run_tests_on_bus in testing/keyring_session.hpp).
inline constexpr const char* kTestSessionBusVariable = "WENDROSIL_TEST_SESSION_BUS";

int run_tests_with_fresh_homes(int argc, char** argv);

}  // namespace testing_support
