// Test entry point: every test process runs with HOME and the XDG folders pointed
// at a fresh temporary folder, so no test sees another's files or the real home.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "testing/temp_home.hpp"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing_support::TempHome home;
  return RUN_ALL_TESTS();
}
