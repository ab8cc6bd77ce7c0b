/*
 * Finds embedded front-end files by path, unpacks them, and works out the HTTP header values that
 * go with them. A path leads to an asset, a content type and a caching rule; an asset leads to its
 * entity tag. The two request headers are read through one shared item splitter, to tell whether
 * the client already has the bytes and whether it takes the brotli stream as stored. Nothing here
 * keeps state between calls.
 */
#include "shell/assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <utility>

namespace shell {

std::optional<std::string> brotli_decompress(std::string_view compressed, size_t plain_length) {
  std::string out(plain_length, '\0');
  // Goes in as the room in the buffer and comes out as the bytes written. A stream that is too
  // long fails by its status, one that is too short by the length comparison.
  size_t decoded = plain_length;
  auto status = BrotliDecoderDecompress(compressed.size(), reinterpret_cast<const uint8_t*>(compressed.data()),
                                        &decoded, reinterpret_cast<uint8_t*>(out.data()));
  if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded != plain_length) return std::nullopt;
  return out;
}

const Asset* find_asset(std::string_view path) {
  if (path.empty() || path == "/") path = "/index.html";
  // Compared exactly and with case, so the caller has to pass the bare path. The pointer refers to
  // an element of the embedded list and isn't the caller's to free.
  for (const auto& asset : embedded_assets())
    if (asset.path == path) return &asset;
  return nullptr;
}

std::optional<std::string> load_asset(std::string_view path) {
  const Asset* asset = find_asset(path);
  if (!asset) return std::nullopt;
  return brotli_decompress(asset->compressed, asset->plain_length);
}

namespace {

bool is_hash_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// "name-HASH.ext" directly under /assets/, HASH being the build's eight
// characters of URL-safe base64, which may hold a "-" itself
// ("index-l-IOue0K.js").
bool is_content_named(std::string_view path) {
  constexpr std::size_t kHashLength = 8;
  if (!path.starts_with("/assets/")) return false;
  const std::string_view name = path.substr(8);
  const std::size_t dot = name.rfind('.');
  if (name.find('/') != std::string_view::npos || dot == std::string_view::npos) return false;
  const std::string_view stem = name.substr(0, dot);
  // Needs one character of name, the dash and the hash, so at least ten. The dash is looked up by
  // counting from the end, because the hash may contain one: "index-l-IOue0K" has 14 characters,
  // so index 5 must be the dash and "l-IOue0K" is the hash.
  if (stem.size() < kHashLength + 2 || stem[stem.size() - kHashLength - 1] != '-') return false;
  const std::string_view hash = stem.substr(stem.size() - kHashLength);
  return std::all_of(hash.begin(), hash.end(), is_hash_character);
}

std::string_view trim_spaces(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Calls `each` with every comma-separated item of a header, trimmed.
template <class Each>
void for_each_item(std::string_view header, Each each) {
  while (!header.empty()) {
    const std::size_t comma = header.find(',');
    // Without a comma the count is npos and substr takes all that is left. Empty items are
    // dropped: "gzip, , br" gives "gzip" and "br".
    const std::string_view item = trim_spaces(header.substr(0, comma));
    if (!item.empty()) each(item);
    if (comma == std::string_view::npos) break;
    header.remove_prefix(comma + 1);
  }
}

// Whether a coding's parameters ("q=0", "q=0.5") give it a quality of zero:
// it is 1 unless a q parameter says otherwise.
bool quality_is_zero(std::string_view parameters) {
  while (!parameters.empty()) {
    const std::size_t semicolon = parameters.find(';');
    const std::string_view parameter = trim_spaces(parameters.substr(0, semicolon));
    // Setting bit 0x20 lowers an ASCII letter, so "Q=" counts too. A value made only of zeros and
    // dots is zero: "0.000" is, while "0.5" is not because of its 5.
    if (parameter.size() > 2 && (parameter[0] | 0x20) == 'q' && parameter[1] == '=')
      return parameter.substr(2).find_first_not_of("0.") == std::string_view::npos;
    if (semicolon == std::string_view::npos) break;
    parameters.remove_prefix(semicolon + 1);
  }
  return false;
}

}  // namespace

std::string_view cache_control_for(std::string_view path) {
  // 31536000 seconds are 365 days. "no-cache" still lets the browser store the file, but it must
  // ask again before using it.
  return is_content_named(path) ? "public, max-age=31536000, immutable" : "no-cache";
}

std::string asset_etag(const Asset& asset) {
  // With a 64-bit size_t the longest tag is 37 characters: 3 for the opening, 16 for the hash, a
  // dash, 16 for the length and the closing quote.
  char tag[48];
  std::snprintf(tag, sizeof tag, "W/\"%016zx-%zx\"", std::hash<std::string_view>{}(asset.compressed),
                asset.plain_length);
  return tag;
}

bool etag_matches(std::string_view if_none_match, std::string_view etag) {
  // Dropping the weak mark on both sides makes W/"a" and "a" equal, the weak comparison HTTP
  // prescribes for If-None-Match.
  auto opaque = [](std::string_view tag) { return tag.starts_with("W/") ? tag.substr(2) : tag; };
  bool matched = false;
  for_each_item(if_none_match, [&](std::string_view item) {
    matched = matched || item == "*" || opaque(item) == opaque(etag);
  });
  return matched;
}

bool accepts_brotli(std::string_view accept_encoding) {
  // Kept apart so that the order of items doesn't matter and an explicit br outweighs the
  // wildcard: "br;q=0, *" refuses, "*;q=0, br" accepts, and a header naming neither refuses.
  std::optional<bool> brotli, any;
  for_each_item(accept_encoding, [&](std::string_view item) {
    const std::size_t semicolon = item.find(';');
    const std::string_view coding = trim_spaces(item.substr(0, semicolon));
    const bool accepted = semicolon == std::string_view::npos || !quality_is_zero(item.substr(semicolon + 1));
    if (coding.size() == 2 && (coding[0] | 0x20) == 'b' && (coding[1] | 0x20) == 'r') brotli = accepted;
    if (coding == "*") any = accepted;
  });
  return brotli.value_or(any.value_or(false));
}

std::string content_type_for(std::string_view path) {
  static const std::array<std::pair<std::string_view, std::string_view>, 12> types = {{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
      {".json", "application/json"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".txt", "text/plain; charset=utf-8"},
      {".map", "application/json"},
  }};
  if (path.empty() || path == "/") return "text/html; charset=utf-8";
  // Matches by ending, with case. No listed extension is the ending of another, so the order of
  // the table doesn't affect the answer.
  for (const auto& [extension, type] : types)
    if (path.ends_with(extension)) return std::string(type);
  return "application/octet-stream";
}

}  // namespace shell
