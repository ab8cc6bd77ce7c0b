/*
 * Feeds os-release texts straight to the parsing overload, so the result does not depend on the
 * computer running the test.
 */
#include "account/feedback.hpp"

#include <gtest/gtest.h>

#include <utility>

namespace {


TEST(FeedbackSystem, NamesTheDistributionOrSaysLinux) {
  // Covers double, single and no quotes, escaped quotes, and an empty or missing name, which both
  // give "linux".
  const std::pair<const char*, const char*> cases[] = {
      {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
       "Linux Debian GNU/Linux 12 (bookworm)"},
      {"PRETTY_NAME='Fedora Linux 40'\n", "Linux Fedora Linux 40"},
      {"PRETTY_NAME=Arch\n", "Linux Arch"},
      {"PRETTY_NAME=\"Say \\\"hi\\\"\"\n", "Linux Say \"hi\""},
      {"PRETTY_NAME=\"\"\nNAME=x\n", "linux"},
      {"NAME=x\n", "linux"},
  };
  for (const auto& [os_release, system] : cases) EXPECT_EQ(account::feedback_system_text(os_release), system);
}

}  // namespace
