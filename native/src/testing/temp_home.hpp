#pragma once
// A fresh temporary folder as HOME, with the XDG folders inside it.
#include <filesystem>
#include <string>

namespace testing_support {

class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

// A fresh empty folder under the test's temporary home, removed with it.
std::filesystem::path make_temp_dir(const std::string& prefix = "t");

}  // namespace testing_support
