#include "bank_lines/statement_text.hpp"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "lib/file_names.hpp"
#include "lib/text.hpp"

namespace bank_lines {

namespace {

// Where a declaration may stand: an OFX 1 header or an XML declaration is a
// few hundred bytes at the start of the file.
constexpr std::size_t kDeclarationScan = 4096;
// Character set names are short; anything longer, or with other characters,
// is no name and is never handed to the converter.
constexpr std::size_t kMaxCharsetName = 40;

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// UTF-16 code units of either byte order, turned into UTF-8 by ICU with
// every unpaired surrogate substituted; an odd last byte is one more U+FFFD.
std::string utf16_text(std::string_view bytes, bool big_endian) {
  std::vector<UChar> units(bytes.size() / 2);
  for (std::size_t i = 0; i < units.size(); ++i) {
    const auto first = static_cast<unsigned char>(bytes[2 * i]), second = static_cast<unsigned char>(bytes[2 * i + 1]);
    units[i] = static_cast<UChar>(big_endian ? (first << 8) | second : (second << 8) | first);
  }
  std::string text(units.size() * 3, '\0');  // three bytes of UTF-8 at most for each unit
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8WithSub(text.data(), static_cast<int32_t>(text.size()), &length, units.data(),
                     static_cast<int32_t>(units.size()), 0xFFFD, nullptr, &status);
  text.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
  if (bytes.size() % 2 != 0) text += kReplacementCharacter;
  return text;
}

// ---- finding the declaration -------------------------------------------------

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view skip_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  return text;
}

// OFX 1: "KEY:VALUE" lines before the first tag. Some banks put the whole
// header on one line, so any blank separates two of them.
std::string ofx1_charset(std::string_view header) {
  header = header.substr(0, header.find('<'));
  std::string encoding, charset;
  while (!(header = skip_blanks(header)).empty()) {
    const std::string_view item(header.begin(), std::find_if(header.begin(), header.end(), is_blank));
    header.remove_prefix(item.size());
    const std::size_t colon = item.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string key = lib::ascii_lower(item.substr(0, colon));
    if (key == "encoding") encoding = lib::ascii_lower(item.substr(colon + 1));
    if (key == "charset") charset = std::string(item.substr(colon + 1));
  }
  // CHARSET names the set of a file in ASCII's encoding; a UTF-8 file is UTF-8.
  if (encoding == "utf-8" || encoding == "utf8" || encoding == "unicode") return "";
  return charset;
}

// OFX 2 (and any XML): the encoding of <?xml ... encoding="..." ?>.
std::string xml_encoding(std::string_view declaration) {
  declaration = declaration.substr(0, declaration.find("?>"));
  const std::size_t at = declaration.find("encoding");
  if (at == std::string_view::npos) return "";
  std::string_view rest = skip_blanks(declaration.substr(at + 8));
  if (rest.empty() || rest.front() != '=') return "";
  rest = skip_blanks(rest.substr(1));
  if (rest.empty() || (rest.front() != '"' && rest.front() != '\'')) return "";
  const std::size_t close = rest.find(rest.front(), 1);
  if (close == std::string_view::npos) return "";
  return std::string(rest.substr(1, close - 1));
}

// The name as the file writes it, or empty.
std::string declared_name(std::string_view bytes) {
  const std::string_view start = skip_blanks(bytes.substr(0, kDeclarationScan));
  if (lib::starts_with_ignoring_ascii_case(start, "OFXHEADER")) return ofx1_charset(start);
  if (start.starts_with("<?xml") && start.size() > 5 && is_blank(start[5])) return xml_encoding(start);
  return "";
}

// ---- the converter -----------------------------------------------------------------

using Converter = std::unique_ptr<UConverter, decltype(&ucnv_close)>;

Converter open_converter(const std::string& name) {
  UErrorCode status = U_ZERO_ERROR;
  Converter converter(ucnv_open(name.c_str(), &status), &ucnv_close);
  if (U_FAILURE(status)) converter.reset();
  return converter;
}

// A byte sequence the set doesn't define becomes U+FFFD, not the control
// character some of ICU's single-byte converters would put in its place.
void substitute_replacement_character(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                                      UConverterCallbackReason reason, UErrorCode* status) {
  if (reason > UCNV_IRREGULAR) return;  // reset, close, clone: nothing to write
  *status = U_ZERO_ERROR;
  const UChar replacement = 0xFFFD;
  ucnv_cbToUWriteUChars(args, &replacement, 1, 0, status);
}

// The bytes as UTF-16, every undefined sequence U+FFFD; none when ICU fails.
std::optional<std::vector<UChar>> to_utf16(UConverter* converter, std::string_view bytes) {
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setToUCallBack(converter, substitute_replacement_character, nullptr, nullptr, nullptr, &status);
  if (U_FAILURE(status)) return std::nullopt;
  const auto size = static_cast<int32_t>(bytes.size());
  const int32_t needed = ucnv_toUChars(converter, nullptr, 0, bytes.data(), size, &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
  std::vector<UChar> units(static_cast<std::size_t>(needed) + 1);
  status = U_ZERO_ERROR;
  const int32_t written = ucnv_toUChars(converter, units.data(), static_cast<int32_t>(units.size()), bytes.data(), size, &status);
  if (U_FAILURE(status)) return std::nullopt;
  units.resize(static_cast<std::size_t>(written));
  return units;
}

std::optional<std::string> decoded(const std::string& charset, std::string_view bytes) {
  Converter converter = open_converter(charset);
  if (!converter) return std::nullopt;
  auto units = to_utf16(converter.get(), bytes);
  if (!units) return std::nullopt;
  std::string text(units->size() * 3, '\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8WithSub(text.data(), static_cast<int32_t>(text.size()), &length, units->data(),
                     static_cast<int32_t>(units->size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) return std::nullopt;
  text.resize(static_cast<std::size_t>(length));
  return text;
}

// The declaration was read as ASCII, so a set that gives ASCII bytes other
// meanings (UTF-16, UTF-7, EBCDIC) can't be the file's: its claim is not
// believed. Nor is one of a converter that keeps state between characters
// (ISO-2022, HZ, LMBCS), where a run of ASCII can switch what follows.
bool keeps_ascii(UConverter* converter) {
  const UConverterType type = ucnv_getType(converter);
  if (type != UCNV_SBCS && type != UCNV_MBCS && type != UCNV_LATIN_1) return false;
  std::string ascii(128, '\0');
  for (std::size_t c = 0; c < ascii.size(); ++c) ascii[c] = static_cast<char>(c);
  auto units = to_utf16(converter, ascii);
  return units && std::equal(units->begin(), units->end(), ascii.begin(), ascii.end(),
                             [](UChar unit, char c) { return unit == static_cast<UChar>(c); });
}

bool is_name_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == ':';
}

}  // namespace

std::string declared_charset(std::string_view bytes) {
  std::string name(lib::trim_blanks(declared_name(bytes)));
  if (name.empty() || name.size() > kMaxCharsetName || !std::all_of(name.begin(), name.end(), is_name_character))
    return "";
  // OFX 1 headers write Windows code pages by number alone, and Latin-1
  // without its "ISO-".
  if (std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) name = "cp" + name;
  if (lib::starts_with_ignoring_ascii_case(name, "8859")) name = "ISO-" + name;
  Converter converter = open_converter(name);
  if (!converter || !keeps_ascii(converter.get())) return "";
  UErrorCode status = U_ZERO_ERROR;
  const std::string canonical = ucnv_getName(converter.get(), &status);
  if (U_FAILURE(status) || canonical == "UTF-8" || canonical == "US-ASCII") return "";
  // Files labelled Latin-1 are, in practice, written by Windows programs that
  // also put quotes and dashes in the bytes 0x80-0x9F, which Latin-1 leaves to
  // control characters: they are read as Windows-1252, as browsers read them.
  if (canonical == "ISO-8859-1") return "windows-1252";
  return canonical;
}

std::string statement_text(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE")) return utf16_text(bytes.substr(2), false);
  if (bytes.starts_with("\xFE\xFF")) return utf16_text(bytes.substr(2), true);
  if (bytes.starts_with("\xEF\xBB\xBF")) return lib::lossy_text(std::string(bytes.substr(3)));
  if (const std::string charset = declared_charset(bytes); !charset.empty())
    if (auto text = decoded(charset, bytes)) return std::move(*text);
  return lib::lossy_text(std::string(bytes));
}

}  // namespace bank_lines
