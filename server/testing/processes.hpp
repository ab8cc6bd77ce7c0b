#pragma once
// Running other programs from the tests without a shell.
#include <string>
#include <vector>

namespace server_testing {

struct ProgramOutput {
  int status = -1;  // the exit status; -1 when it didn't start or was killed
  std::string out;  // standard output
};

// Runs the program (argv[0] is its path) to the end, reading its output.
ProgramOutput run_program(const std::vector<std::string>& argv);

}  // namespace server_testing
