/*
 * Turns raw request text into checked values. The text functions share one path: UTF-8 is widened
 * to UTF-16 with ICU, trimmed, lower-cased or examined code point by code point, and turned back
 * into UTF-8 where text is returned; invalid UTF-8 ends as an empty, missing or false result. The
 * JSON field readers give missing and wrongly typed fields the same empty answer, so callers
 * needn't catch type errors. The bounds check is a separate pass over the raw bytes.
 */
#include "api/input.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <vector>

namespace api {

namespace {

std::optional<std::u16string> utf16_of(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  u_strFromUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &status);
  // The first call only measures: with no buffer it reports an overflow, so that status isn't a
  // failure here, while invalid UTF-8 is. Empty text has length 0 and passes as well.
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
  std::u16string out(static_cast<std::size_t>(length), u'\0');
  status = U_ZERO_ERROR;
  u_strFromUTF8(out.data(), length, nullptr, text.data(), static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status)) return std::nullopt;
  return out;
}

std::string utf8_of(const std::u16string& text) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  u_strToUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &status);
  std::string out(static_cast<std::size_t>(length), '\0');
  status = U_ZERO_ERROR;
  u_strToUTF8(out.data(), length, nullptr, text.data(), static_cast<int32_t>(text.size()), &status);
  return U_FAILURE(status) ? std::string() : out;
}

std::u16string trimmed(const std::u16string& text) {
  int32_t start = 0;
  int32_t end = static_cast<int32_t>(text.size());
  // Steps by whole code points, so a surrogate pair is never split. For "  a " this loop stops at
  // 2, the next brings `end` to 3, and one unit is left. Blank text ends with both equal and gives
  // an empty string.
  while (start < end) {
    int32_t next = start;
    UChar32 c;
    U16_NEXT(text.data(), next, end, c);
    if (!u_isUWhiteSpace(c)) break;
    start = next;
  }
  while (end > start) {
    int32_t previous = end;
    UChar32 c;
    U16_PREV(text.data(), start, previous, c);
    if (!u_isUWhiteSpace(c)) break;
    end = previous;
  }
  return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

std::u16string lower_case(const std::u16string& text) {
  UErrorCode status = U_ZERO_ERROR;
  // Measured first, since lower case can be longer than the source: "İ" is one unit and its lower
  // case two.
  const int32_t length = u_strToLower(nullptr, 0, text.data(), static_cast<int32_t>(text.size()), "", &status);
  std::u16string out(static_cast<std::size_t>(length), u'\0');
  status = U_ZERO_ERROR;
  u_strToLower(out.data(), length, text.data(), static_cast<int32_t>(text.size()), "", &status);
  return U_FAILURE(status) ? std::u16string() : out;
}

}  // namespace

std::string normalized_email(std::string_view email) {
  auto wide = utf16_of(email);
  if (!wide) return {};
  return utf8_of(lower_case(trimmed(*wide)));
}

bool plausible_email(const std::string& email) {
  if (email.empty() || email.size() > 254) return false;
  const auto at = email.find('@');
  if (at == 0 || at == std::string::npos || at + 1 == email.size()) return false;
  if (email.find('@', at + 1) != std::string::npos) return false;
  auto wide = utf16_of(email);
  if (!wide) return false;
  for (int32_t i = 0; i < static_cast<int32_t>(wide->size());) {
    UChar32 c;
    U16_NEXT(wide->data(), i, static_cast<int32_t>(wide->size()), c);
    if (u_isUWhiteSpace(c) || u_iscntrl(c)) return false;
  }
  return true;
}

std::optional<std::string> clean_text(std::string_view text, std::size_t longest, bool several_lines) {
  auto wide = utf16_of(text);
  if (!wide) return std::nullopt;
  const std::u16string kept = trimmed(*wide);
  if (kept.empty()) return std::nullopt;
  std::size_t characters = 0;
  // Counts code points, so an emoji held as a surrogate pair is one character against `longest`. A
  // text that is too long is refused, not cut.
  for (int32_t i = 0; i < static_cast<int32_t>(kept.size());) {
    UChar32 c;
    U16_NEXT(kept.data(), i, static_cast<int32_t>(kept.size()), c);
    if (u_iscntrl(c) && !(several_lines && (c == '\n' || c == '\t' || c == '\r'))) return std::nullopt;
    ++characters;
  }
  if (characters > longest) return std::nullopt;
  return utf8_of(kept);
}

bool within_json_bounds(std::string_view text, int deepest, std::size_t most_values) {
  int depth = 0;
  // Every value but the first follows a "," or opens an array or object.
  std::size_t values = 1;
  bool in_string = false;
  bool escaped = false;
  for (char c : text) {
    if (in_string) {
      // Brackets and commas inside a string don't count. The character after a backslash is
      // skipped, so an escaped quote doesn't end the string.
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '[':
      case '{':
        if (++depth > deepest) return false;
        // Counts the first value inside the bracket, even if it turns out empty. {"a":[1,2]}
        // counts 1 at the start, 2 at "{", 3 at "[" and 4 at the comma: the object, the array and
        // two numbers.
        ++values;
        break;
      case ']':
      case '}':
        --depth;
        break;
      case ',':
        ++values;
        break;
      default:
        break;
    }
    if (values > most_values) return false;
  }
  return true;
}

std::optional<std::string> text_field(const nlohmann::json& body, const char* key) {
  if (!body.is_object()) return std::nullopt;
  auto found = body.find(key);
  if (found == body.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

std::string trimmed_field(const nlohmann::json& body, const char* key) {
  auto text = text_field(body, key);
  if (!text) return {};
  auto wide = utf16_of(*text);
  return wide ? utf8_of(trimmed(*wide)) : std::string();
}

}  // namespace api
