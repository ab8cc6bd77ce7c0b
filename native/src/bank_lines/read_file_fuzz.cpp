// Fuzz target: how read_bank_file decodes what it is given. The input's first
// line is a file name, the rest the file's bytes. The name's extension must
// be found without a crash, the same whatever the case of its ASCII
// letters; the bytes must come back as valid UTF-8, unchanged when they
// already were, each bad byte a single U+FFFD.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bank_lines/read_bank_file.hpp"
#include "company/file_names.hpp"

namespace {

void require(bool holds) {
  if (!holds) std::abort();
}

std::string ascii_upper(std::string text) {
  for (auto& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = input.find('\n');
  const std::string name(input.substr(0, newline == std::string_view::npos ? input.size() : newline));
  const std::string bytes(newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1));

  const std::string extension = bank_lines::bank_file_extension(name);
  if (!extension.empty()) require(name.size() > extension.size() + 1);
  require(bank_lines::bank_file_extension(ascii_upper(name)) == extension);

  const std::string text = company::lossy_text(bytes);
  require(company::is_valid_utf8(text));
  if (company::is_valid_utf8(bytes)) require(text == bytes);
  require(text.size() >= bytes.size() && text.size() <= bytes.size() * 3);
  return 0;
}
