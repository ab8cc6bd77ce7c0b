#pragma once
// A real Secret Service for tests that use the system keyring: a private
// D-Bus session bus and gnome-keyring on it, its login keyring created and
// unlocked in the test's temporary home. Started once per test process, before
// the first keyring call (the keyring layer picks its store once), and stopped
// when the process ends.
#include <string>

namespace testing_support {

// Starts the session when this process has none yet; throws when it can't.
void use_keyring_session();

// A session bus of its own on which no Secret Service is running and none can
// be started (it has no service files): the keyring is reachable, and every
// call to it fails. Answers the bus's address, for a child process; the bus
// stops when this process ends. Throws when it can't start.
std::string bus_without_secret_service();

// Runs the tests matching `filter` in a new process of this test program
// whose session bus is `bus` from its start (libsecret keeps its first
// connection), with the environment variable `child_flag` set to 1 so that
// the test knows it runs as the child. Its output goes to stderr; answers
// std::system's status (0 when every test passed).
int run_tests_on_bus(const std::string& filter, const std::string& child_flag, const std::string& bus);

}  // namespace testing_support
