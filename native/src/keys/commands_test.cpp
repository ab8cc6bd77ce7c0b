/*
 * Runs both commands by name on a fresh test app that has no account, where the fingerprint must
 * be null and the post-quantum answer a plain false.
 */
#include "keys/commands.hpp"

#include <gtest/gtest.h>

#include "app_state/app_state.hpp"
#include "testing/test_app.hpp"

namespace account_key_commands_test {
namespace {

using json = nlohmann::ordered_json;
using testing_support::call_command;
using testing_support::TestApp;

TEST(AccountKeyCommands, AnswerWithoutAnAccount) {
  TestApp app;
  EXPECT_EQ(call_command(*app, "account_key_fingerprint").value().value, json(nullptr));
  EXPECT_EQ(call_command(*app, "account_key_post_quantum").value().value, json(false));
}

}  // namespace
}  // namespace account_key_commands_test
