#include "shell/assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>

namespace shell {

std::optional<std::string> brotli_decompress(std::string_view compressed, size_t plain_length) {
  std::string out(plain_length, '\0');
  size_t decoded = plain_length;
  auto status = BrotliDecoderDecompress(compressed.size(), reinterpret_cast<const uint8_t*>(compressed.data()),
                                        &decoded, reinterpret_cast<uint8_t*>(out.data()));
  if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded != plain_length) return std::nullopt;
  return out;
}

std::optional<std::string> load_asset(std::string_view path) {
  if (path.empty() || path == "/") path = "/index.html";
  for (const auto& asset : embedded_assets())
    if (asset.path == path) return brotli_decompress(asset.compressed, asset.plain_length);
  return std::nullopt;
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
  for (const auto& [extension, type] : types)
    if (path.ends_with(extension)) return std::string(type);
  return "application/octet-stream";
}

}  // namespace shell
