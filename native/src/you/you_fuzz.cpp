// Fuzzes the reader of "you.json", the per-user settings: whatever it reads
// must write out, and the written file must read back and write out the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "testing/fuzz_scratch.hpp"
#include "you/you.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path folder = testing_support::fuzz_scratch_folder("you-fuzz");
  const you::DataFolder data_folder = folder;
  FILE* file = std::fopen((folder / "you.json").c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  const auto settings = you::read_you_settings(data_folder);
  (void)you::you_name(data_folder);
  if (!you::write_you_settings(data_folder, settings)) return 0;
  const auto written = you::read_you_settings(data_folder);
  if (you::you_settings_text(written) != you::you_settings_text(settings)) __builtin_trap();
  return 0;
}
