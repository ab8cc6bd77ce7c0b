#include "spreadsheet/number_formats.hpp"

#include "lib/text.hpp"

namespace spreadsheet {

bool is_builtin_date_format(std::uint32_t id) {
  return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58) ||
         (id >= 71 && id <= 81);
}

bool is_date_format_code(std::string_view code) {
  for (size_t i = 0; i < code.size(); ++i) {
    const char c = lib::ascii_lower(code[i]);
    switch (c) {
      case '"': {  // quoted text
        size_t end = code.find('"', i + 1);
        if (end == std::string_view::npos) return false;
        i = end;
        break;
      }
      case '\\':  // an escaped character, a fill or a space as wide as a character
      case '*':
      case '_':
        ++i;
        break;
      case '[': {  // a colour, a condition or a locale, unless it is an elapsed time
        size_t end = code.find(']', i + 1);
        if (end == std::string_view::npos) return false;
        std::string_view inside = code.substr(i + 1, end - i - 1);
        if (!inside.empty() && inside.find_first_not_of("hHmMsS") == std::string_view::npos) return true;
        i = end;
        break;
      }
      case 'g':  // "General" shows numbers as numbers
        if (lib::starts_with_ignoring_ascii_case(code.substr(i), "general")) {
          i += 6;
          break;
        }
        return true;  // an era (Japanese calendars)
      case 'e':  // an exponent ("0.0E+00"), else a year
        if (i + 1 < code.size() && (code[i + 1] == '+' || code[i + 1] == '-')) break;
        return true;
      case 'd':
      case 'm':
      case 'y':
      case 'h':
      case 's':
        return true;
      default:
        break;
    }
  }
  return false;
}

}  // namespace spreadsheet
