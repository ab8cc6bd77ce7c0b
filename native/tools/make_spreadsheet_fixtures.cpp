// Writes the spreadsheet fixtures (see testing/spreadsheet_fixtures.hpp) into
// a folder: native/src/spreadsheet/testdata unless another is named.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "testing/spreadsheet_fixtures.hpp"

int main(int argc, char** argv) {
  // The first argument, when given, replaces the default folder; further ones are ignored.
  const std::filesystem::path folder = argc > 1 ? argv[1] : testing_support::spreadsheet_testdata_folder();
  std::filesystem::create_directories(folder);
  for (const auto& fixture : testing_support::spreadsheet_fixtures()) {
    const auto bytes = fixture.make();
    // Binary mode prevents line feeds from being translated on platforms that do so.
    std::ofstream out(folder / fixture.file_name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open shows up here too, since writing to an unopened stream fails. Fixtures written
    // earlier stay in place.
    if (!out) {
      std::fprintf(stderr, "Couldn't write %s\n", fixture.file_name.c_str());
      return 1;
    }
    std::printf("%-28s %10zu bytes\n", fixture.file_name.c_str(), bytes.size());
  }
  return 0;
}
