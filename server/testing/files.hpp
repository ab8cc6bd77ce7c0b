#pragma once
// Reading a file the server wrote, whole, for a test to compare.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace server_testing {

inline std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace server_testing
