#pragma once
// A fresh temporary folder as HOME, with the XDG folders and TMPDIR inside it.
// The variables it replaced are put back when it goes, so homes can nest (a
// test's home inside the process's).
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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
  std::vector<std::pair<std::string, std::optional<std::string>>> replaced_;
};

// A fresh empty folder under the test's temporary home, removed with it.
std::filesystem::path make_temp_dir(const std::string& prefix = "t");

// A fresh empty folder under the test process's own home, which outlives each
// test's: for what a process makes once and its tests share.
std::filesystem::path make_process_temp_dir(const std::string& prefix);

// The command run with HOME, the XDG folders and TMPDIR of the test process's
// own home, for a helper process that outlives the test starting it (a
// keyring daemon).
std::string in_process_home(const std::string& command);

}  // namespace testing_support
