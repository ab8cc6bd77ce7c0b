// Kept apart from the command so the fuzz target of the decoding links
// without the application around it.
#include <string>

#include "bank_lines/read_bank_file.hpp"
#include "lib/text.hpp"

namespace bank_lines {

std::string bank_file_extension(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return "";
  // Lower-cased letter by letter: of all the letters whose lower case is an
  // ASCII letter, only the Kelvin sign is not ASCII itself, and no accepted
  // extension holds a "k", so this decides exactly as full lower-casing would.
  return lib::ascii_lower(name.substr(dot + 1));
}

}  // namespace bank_lines
