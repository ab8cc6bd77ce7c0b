#pragma once
// Runs the GoogleTest tests of this process with HOME and the XDG folders
// pointed at a fresh temporary folder for every test, so no test sees
// another's files or the real home. Each test program's main ends here.
namespace testing_support {

int run_tests_with_fresh_homes(int argc, char** argv);

}  // namespace testing_support
