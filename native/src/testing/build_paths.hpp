#pragma once
// Where the tests find the source tree and the built program. They are set in
// one generated file (build_paths.cpp.in) rather than as compiler definitions,
// so that only that file differs between two clones of the repository and the
// compiler cache serves every other file from one clone to another.
#include <string>

namespace testing_support {

// The repository's top folder, which holds the test fixtures.
const std::string& source_dir();

// The built `wendrosil` program of this build folder.
const std::string& program_path();

}  // namespace testing_support
