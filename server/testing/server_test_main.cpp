// Entry point of the account server's test program: each test in a fresh
// home of its own, as the desktop program's tests run.
#include "testing/fresh_homes.hpp"

int main(int argc, char** argv) { return testing_support::run_tests_with_fresh_homes(argc, argv); }
