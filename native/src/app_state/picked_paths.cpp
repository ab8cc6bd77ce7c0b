#include "app_state/picked_paths.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "lib/file_names.hpp"

namespace app_state {

std::string canonical_or_given(const std::string& path) {
  // A NUL byte would cut the path short at the system call, so the shorter
  // path would be resolved instead; such a path has no canonical form.
  if (path.empty() || path.find('\0') != std::string::npos) return path;
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : path;
}

std::string comparable_form(const std::string& path) {
  std::string form(path.starts_with('/') ? 1 : 0, '/');
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = std::min(path.find('/', start), path.size());
    std::string_view piece(path.data() + start, end - start);
    if (!piece.empty() && piece != ".") {
      if (!form.empty() && form.back() != '/') form.push_back('/');
      form.append(piece);
    }
    start = end + 1;
  }
  return form;
}

void PickedPaths::remember(const std::string& path) { paths_.insert(comparable_form(path)); }

bool PickedPaths::remembered(const std::string& path) const { return paths_.count(comparable_form(path)) > 0; }

void PickedPaths::add(const std::string& path) {
  std::lock_guard lock(mutex_);
  remember(canonical_or_given(path));
}

void PickedPaths::add_all(const std::vector<std::string>& paths) {
  std::lock_guard lock(mutex_);
  for (const auto& path : paths) remember(canonical_or_given(path));
}

void PickedPaths::add_save_target(const std::string& path) {
  namespace fs = std::filesystem;
  std::lock_guard lock(mutex_);
  remember(canonical_or_given(path));
  fs::path target(path);
  fs::path name = target.filename();
  if (name.empty() || name == "." || name == "..") return;
  fs::path parent = target.parent_path();
  if (parent.empty()) parent = ".";
  // Where the folder has no canonical form this is the path as given again.
  remember((fs::path(canonical_or_given(parent.string())) / name).string());
}

std::vector<std::string> register_dropped_paths(PickedPaths& registry, const std::vector<std::string>& paths) {
  std::vector<std::string> kept;
  for (const auto& path : paths)
    if (!path.empty() && lib::is_valid_utf8(path)) kept.push_back(path);
  registry.add_all(kept);
  return kept;
}

bool PickedPaths::contains(const std::string& path) const {
  std::string canonical = canonical_or_given(path);  // before the lock: it may touch a slow disk
  std::lock_guard lock(mutex_);
  if (paths_.empty()) return false;
  return remembered(canonical) || remembered(path);
}

}  // namespace app_state
