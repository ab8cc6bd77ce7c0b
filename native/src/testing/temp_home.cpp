/*
 * Points HOME, the XDG folders and TMPDIR at fresh folders and restores them afterwards. The first
 * TempHome alive becomes process_root, which the process-wide helpers use; without one they fall
 * back to the current environment. Nested homes must go in reverse order, since each restores the
 * values it found.
 */
#include "testing/temp_home.hpp"

#include <cstdlib>
#include <stdexcept>

namespace testing_support {

namespace {
std::filesystem::path make_dtemp(const std::filesystem::path& parent, const std::string& prefix) {
  std::string pattern = (parent / (prefix + "-XXXXXX")).string();
  // mkdtemp replaces the X's in place, so pattern holds the real path afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}
// The outermost home, made first and removed last: the process's own.
std::filesystem::path process_root;

}  // namespace

TempHome::TempHome() {
  // Read before TMPDIR is replaced below, so a nested home lands in the outer one's tmp.
  root_ = make_dtemp(std::filesystem::temp_directory_path(), "wendrosil-test");
  if (process_root.empty()) process_root = root_;
  for (const char* sub : {".config", ".local/share", ".cache", "run", "tmp"})
    std::filesystem::create_directories(root_ / sub);
  std::filesystem::permissions(root_ / "run", std::filesystem::perms::owner_all);
  const std::pair<const char*, std::filesystem::path> variables[] = {
      {"HOME", root_},
      {"XDG_CONFIG_HOME", root_ / ".config"},
      {"XDG_DATA_HOME", root_ / ".local/share"},
      {"XDG_CACHE_HOME", root_ / ".cache"},
      {"XDG_RUNTIME_DIR", root_ / "run"},
      {"TMPDIR", root_ / "tmp"},
  };
  for (const auto& [name, value] : variables) {
    const char* before = std::getenv(name);
    // None records that the variable was unset, so the destructor unsets it instead of leaving it
    // empty.
    replaced_.emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
    setenv(name, value.c_str(), 1);
  }
}

TempHome::~TempHome() {
  if (process_root == root_) process_root.clear();
  for (const auto& [name, before] : replaced_) {
    if (before)
      setenv(name.c_str(), before->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::filesystem::path make_temp_dir(const std::string& prefix) {
  return make_dtemp(std::filesystem::temp_directory_path(), prefix);
}

std::filesystem::path make_process_temp_dir(const std::string& prefix) {
  if (process_root.empty()) return make_temp_dir(prefix);
  return make_dtemp(process_root / "tmp", prefix);
}

std::string in_process_home(const std::string& command) {
  if (process_root.empty()) return command;
  const auto quoted = [](const std::filesystem::path& path) { return "'" + path.string() + "'"; };
  // The sh -c makes the variables hold for the whole command line, pipes included.
  return "env HOME=" + quoted(process_root) + " XDG_CONFIG_HOME=" + quoted(process_root / ".config") +
         " XDG_DATA_HOME=" + quoted(process_root / ".local/share") + " XDG_CACHE_HOME=" +
         quoted(process_root / ".cache") + " XDG_RUNTIME_DIR=" + quoted(process_root / "run") +
         " TMPDIR=" + quoted(process_root / "tmp") + " sh -c '" + command + "'";
}

}  // namespace testing_support
