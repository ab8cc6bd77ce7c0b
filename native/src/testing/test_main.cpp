// Test entry point. A process runs a whole test suite (see
// native/cmake/test_suites.cmake), and every test in it runs with HOME and the
// XDG folders pointed at a fresh temporary folder of its own, so no test sees
// another's files or the real home.
#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <memory>

#include "testing/seal_exchange.hpp"
#include "testing/temp_home.hpp"

namespace {

class FreshHomePerTest : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo&) override { home_ = std::make_unique<testing_support::TempHome>(); }
  void OnTestEnd(const testing::TestInfo&) override { home_.reset(); }

 private:
  std::unique_ptr<testing_support::TempHome> home_;
};

}  // namespace

int main(int argc, char** argv) {
  // Answers the front end's cross-check of the seals instead of running tests.
  if (argc == 2 && std::strcmp(argv[1], testing_support::kSealExchangeFlag) == 0)
    return testing_support::answer_seal_exchange(std::cin, std::cout);
  testing::InitGoogleTest(&argc, argv);
  // Suite-wide set-up (SetUpTestSuite) runs before the first test's home
  // exists: it gets a home of its own, kept for the whole process.
  testing_support::TempHome process_home;
  testing::UnitTest::GetInstance()->listeners().Append(new FreshHomePerTest);
  return RUN_ALL_TESTS();
}
