#pragma once
// Running another program from a test, such as the application itself under a
// virtual display.
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// Runs the program (looked up on PATH) with the arguments, its standard output
// into the file and its errors discarded; answers its exit status (-1 when it
// couldn't run or didn't exit).
int run_program(const std::vector<std::string>& arguments, const std::filesystem::path& output);

// The whole file as text; empty when it can't be read.
std::string read_text(const std::filesystem::path& path);

}  // namespace testing_support
