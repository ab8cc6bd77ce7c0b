#pragma once
// The embedded front end: every file of the built page, brotli-compressed,
// generated into the program at build time.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct Asset {
  std::string_view path;        // "/index.html", "/assets/index-....js"
  std::string_view compressed;  // brotli stream
  size_t plain_length;
};

const std::vector<Asset>& embedded_assets();

// The plain bytes of the asset at that path ("/" means "/index.html"), or none.
std::optional<std::string> load_asset(std::string_view path);

// The MIME type served for a path, from its extension.
std::string content_type_for(std::string_view path);

// Decompresses one brotli stream; none when it is damaged or not that length.
std::optional<std::string> brotli_decompress(std::string_view compressed, size_t plain_length);

}  // namespace shell
