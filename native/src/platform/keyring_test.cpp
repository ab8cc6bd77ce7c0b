#include "platform/keyring.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "testing/keyring_session.hpp"

namespace {

// Writes, replaces, reads and deletes one item, and checks that a second item
// with the same service is apart from it.
void exercise_store() {
  const platform::KeyringItem item{"Wendrosil test", "ann@example.com at https://a.test"};
  const platform::KeyringItem other{"Wendrosil test", "bob@example.com at https://a.test"};
  ASSERT_TRUE(platform::write_keyring_item(item, "first"));
  ASSERT_TRUE(platform::write_keyring_item(item, "second"));
  ASSERT_TRUE(platform::write_keyring_item(other, "bob's"));
  EXPECT_EQ(*platform::read_keyring_item(item), std::optional<std::string>("second"));
  ASSERT_TRUE(platform::delete_keyring_item(item));
  EXPECT_EQ(*platform::read_keyring_item(item), std::nullopt);
  EXPECT_EQ(*platform::read_keyring_item(other), std::optional<std::string>("bob's"));
  // Deleting what isn't there is no failure.
  EXPECT_TRUE(platform::delete_keyring_item(item));
  ASSERT_TRUE(platform::delete_keyring_item(other));
}

TEST(Keyring, KeepsItemsInGnomeKeyringOnTheSessionBus) {
  testing_support::use_keyring_session();
  ASSERT_FALSE(platform::keyring_is_in_memory());
  exercise_store();
}

TEST(Keyring, WithoutASessionBusKeepsItemsInMemoryOnly) {
  testing_support::use_keyring_session();
  const std::string bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  ASSERT_TRUE(platform::keyring_is_in_memory());
  exercise_store();
  const platform::KeyringItem kept{"Wendrosil test", "memory only"};
  ASSERT_TRUE(platform::write_keyring_item(kept, "secret"));
  setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
  // Nothing of it reached the Secret Service.
  EXPECT_EQ(*platform::read_keyring_item(kept), std::nullopt);
}

TEST(Keyring, ABusThatDoesntAnswerKeepsItemsInMemoryOnly) {
  testing_support::use_keyring_session();
  const std::string bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/wendrosil-test-bus", 1);
  EXPECT_TRUE(platform::keyring_is_in_memory());
  exercise_store();
  const platform::KeyringItem kept{"Wendrosil test", "no bus"};
  ASSERT_TRUE(platform::write_keyring_item(kept, "secret"));
  setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
  EXPECT_FALSE(platform::keyring_is_in_memory());
  EXPECT_EQ(*platform::read_keyring_item(kept), std::nullopt);
}

// A developer runs the tests from a desktop whose session bus has a real
// keyring on it: a test that didn't ask for a keyring of its own must keep its
// keys in memory rather than write them there. The private keyring session
// stands in for the desktop's, and the test program runs itself again on it.
constexpr const char* kOrdinaryTestChild = "WENDROSIL_ORDINARY_TEST_CHILD";
const platform::KeyringItem kLeakedItem{"Wendrosil test", "written by an ordinary test"};

TEST(KeyringOfTests, AnOrdinaryTestNeverWritesToTheKeyringOfTheSessionItWasStartedFrom) {
  if (std::getenv(kOrdinaryTestChild)) {
    ASSERT_TRUE(platform::write_keyring_item(kLeakedItem, "secret"));
    return;
  }
  testing_support::use_keyring_session();
  ASSERT_FALSE(platform::keyring_is_in_memory());
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string command =
      std::string(kOrdinaryTestChild) + "=1 '" + self + "' --gtest_filter=KeyringOfTests.* >&2";
  ASSERT_EQ(std::system(command.c_str()), 0) << "see the output above";
  EXPECT_EQ(*platform::read_keyring_item(kLeakedItem), std::nullopt);
  ASSERT_TRUE(platform::delete_keyring_item(kLeakedItem));
}

}  // namespace
