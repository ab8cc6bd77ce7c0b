#pragma once
// Small text helpers.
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

}  // namespace lib
