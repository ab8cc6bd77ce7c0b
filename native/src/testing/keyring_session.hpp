#pragma once
// A real Secret Service for tests that use the system keyring: a private
// D-Bus session bus and gnome-keyring on it, its login keyring created and
// unlocked in the test's temporary home. Started once per test process, before
// the first keyring call (the keyring layer picks its store once), and stopped
// when the process ends.
namespace testing_support {

// Starts the session when this process has none yet; throws when it can't.
void use_keyring_session();

}  // namespace testing_support
