// Entry point of the native test program. A process runs a whole test suite
// (see native/cmake/test_suites.cmake), each test in a fresh home of its own.
#include <cstring>
#include <iostream>

#include "testing/fresh_homes.hpp"
#include "testing/seal_exchange.hpp"

int main(int argc, char** argv) {
  // Answers the front end's cross-check of the seals instead of running tests.
  if (argc == 2 && std::strcmp(argv[1], testing_support::kSealExchangeFlag) == 0)
    return testing_support::answer_seal_exchange(std::cin, std::cout);
  return testing_support::run_tests_with_fresh_homes(argc, argv);
}
