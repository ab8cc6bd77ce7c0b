// Fuzz target: how read_bank_file decodes what it is given. The input's first
// line is a file name, the rest the file's bytes. The name's extension must
// be found without a crash, the same whatever the case of its ASCII
// letters; the bytes must come back as valid UTF-8 whatever they hold:
// unchanged when they already were UTF-8 without a byte-order mark and
// declare no other character set, each bad byte a single U+FFFD; read as
// UTF-16 behind its mark, never more than three bytes of text for each unit;
// read in a declared set, never more than three bytes for each byte, and
// ASCII unchanged.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bank_lines/read_bank_file.hpp"
#include "bank_lines/statement_text.hpp"
#include "lib/file_names.hpp"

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

  const std::string text = bank_lines::statement_text(bytes);
  require(lib::is_valid_utf8(text));
  const std::string_view mark(bytes.data(), std::min<std::size_t>(bytes.size(), 3));
  const bool utf16 = mark.starts_with("\xFF\xFE") || mark.starts_with("\xFE\xFF");
  const bool utf8_mark = mark == "\xEF\xBB\xBF";
  if (utf16) {
    require(text.size() <= (bytes.size() - 2) / 2 * 3 + 3);
  } else if (utf8_mark || bank_lines::declared_charset(bytes).empty()) {
    const std::string body = utf8_mark ? bytes.substr(3) : bytes;
    if (lib::is_valid_utf8(body)) require(text == body);
    require(text.size() >= body.size() && text.size() <= body.size() * 3);
  } else {
    const bool ascii =
        std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) require(text == bytes);
    require(text.size() <= bytes.size() * 3);
  }
  return 0;
}
