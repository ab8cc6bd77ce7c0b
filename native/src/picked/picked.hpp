#pragma once
// The paths the user chose in the back end's open and save panels or dropped on
// the window. Commands that read or write a user's own file accept only these.
#include <filesystem>
#include <mutex>
#include <set>
#include <string>

namespace picked {

class PickedPaths {
 public:
  void add(const std::filesystem::path& path);
  bool contains(const std::filesystem::path& path) const;

 private:
  static std::string key(const std::filesystem::path& path);
  mutable std::mutex mutex_;
  std::set<std::string> paths_;
};

}  // namespace picked
