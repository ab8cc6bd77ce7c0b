#pragma once
// Small text helpers.
#include <string>
#include <string_view>

namespace lib {

// The text without ASCII blanks (space, tab, line breaks, vertical tab, form
// feed) at either end.
inline std::string_view trim_blanks(std::string_view text) {
  constexpr std::string_view blanks = " \t\r\n\v\f";
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The text without Unicode white space (the White_Space property: ASCII
// blanks, U+0085, no-break and ideographic spaces, U+2000 to U+200A, line and
// paragraph separators...) at either end, as a page's String.trim() sees it,
// so names typed in the page and names trimmed here agree. Bytes that are not
// valid UTF-8 are never taken for white space.
std::string_view trim_white_space(std::string_view text);

// Letter case folded for ASCII letters only: file names, extensions, URL
// schemes and keys compare this way whatever the locale, and no other
// character folds onto an ASCII letter.
inline char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (auto& c : lower) c = ascii_lower(c);
  return lower;
}

inline bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

inline bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equals_ignoring_ascii_case(text.substr(0, prefix.size()), prefix);
}

inline bool ends_with_ignoring_ascii_case(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && equals_ignoring_ascii_case(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace lib
