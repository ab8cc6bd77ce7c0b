#include "testing/temp_home.hpp"

#include <cstdlib>
#include <stdexcept>

namespace testing_support {

namespace {
std::filesystem::path make_dtemp(const std::filesystem::path& parent, const std::string& prefix) {
  std::string pattern = (parent / (prefix + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}
}  // namespace

TempHome::TempHome() {
  root_ = make_dtemp(std::filesystem::temp_directory_path(), "wendrosil-test");
  setenv("HOME", root_.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root_ / ".config").c_str(), 1);
  setenv("XDG_DATA_HOME", (root_ / ".local/share").c_str(), 1);
  setenv("XDG_CACHE_HOME", (root_ / ".cache").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
  for (const char* sub : {".config", ".local/share", ".cache", "run", "tmp"})
    std::filesystem::create_directories(root_ / sub);
  std::filesystem::permissions(root_ / "run", std::filesystem::perms::owner_all);
  setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
}

TempHome::~TempHome() {
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::filesystem::path make_temp_dir(const std::string& prefix) {
  return make_dtemp(std::filesystem::temp_directory_path(), prefix);
}

}  // namespace testing_support
