// How read_bank_file judges a file's name and decodes its bytes: apart from
// the command so the fuzz target needs none of the program around it.
#include "attachments/names.hpp"
#include "bank_lines/read_file.hpp"
#include "company/file_names.hpp"

namespace bank_lines {

std::optional<std::string> statement_extension(std::string_view file_name) {
  const std::string dotted = attachments::extension_of(file_name);
  if (dotted.empty()) return std::nullopt;
  const std::string extension = dotted.substr(1);
  for (const char* known : {"csv", "ofx", "qfx", "qbo", "txt", "xls", "xlsx"})
    if (extension == known) return extension;
  return std::nullopt;
}

std::string statement_text(const std::string& bytes) { return company::lossy_text(bytes); }

}  // namespace bank_lines
