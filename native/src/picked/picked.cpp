#include "picked/picked.hpp"

namespace picked {

// Paths are compared in their absolute, lexically normal form, so "a/../b" and
// "b" name the same entry whether or not the file exists yet (a save target).
std::string PickedPaths::key(const std::filesystem::path& path) {
  std::error_code ignored;
  return std::filesystem::absolute(path, ignored).lexically_normal().string();
}

void PickedPaths::add(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  paths_.insert(key(path));
}

bool PickedPaths::contains(const std::filesystem::path& path) const {
  std::lock_guard lock(mutex_);
  return paths_.count(key(path)) > 0;
}

}  // namespace picked
