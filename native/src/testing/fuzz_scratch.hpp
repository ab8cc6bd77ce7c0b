#pragma once
// Where a fuzz target writes the files its reader reads: memory-backed when
// the machine has /dev/shm, so syncing a file costs nothing and the fuzzer
// runs many more inputs a second. One folder per process, removed at exit.
#include <unistd.h>

#include <filesystem>
#include <string>

namespace testing_support {

inline std::filesystem::path made_scratch_folder(const std::string& name) {
  std::error_code error;
  const std::filesystem::path shm = "/dev/shm";
  const auto base = std::filesystem::is_directory(shm, error) && ::access(shm.c_str(), W_OK) == 0
                        ? shm
                        : std::filesystem::temp_directory_path();
  const auto path = base / (name + "-" + std::to_string(::getpid()));
  std::filesystem::create_directories(path, error);
  return path;
}

inline std::filesystem::path fuzz_scratch_folder(const std::string& name) {
  struct Folder {
    std::filesystem::path path;
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const Folder folder{made_scratch_folder(name)};
  return folder.path;
}

}  // namespace testing_support
