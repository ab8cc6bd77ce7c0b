#pragma once
// Where the server's tests find the built program and the source tree (set
// in one generated file, so every other file compiles the same in any clone).
#include <string>

namespace server_testing {

const std::string& server_program();
const std::string& server_source_dir();

}  // namespace server_testing
