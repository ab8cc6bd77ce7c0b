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

// The asset at that path ("/" means "/index.html"), or none.
const Asset* find_asset(std::string_view path);

// The plain bytes of the asset at that path ("/" means "/index.html"), or none.
std::optional<std::string> load_asset(std::string_view path);

// The Cache-Control of an asset. The build names the scripts and style sheets
// under /assets/ after a hash of their content ("/assets/index-1LY9v5nl.js"),
// so the bytes at such a name never change and are kept for good; the start
// page, which names the current ones, and every other file are asked again.
std::string_view cache_control_for(std::string_view path);

// An entity tag of the asset's bytes, for asking again without taking them
// twice ("If-None-Match"). Weak: the same tag stands for the brotli stream and
// the plain bytes, which are the same content.
std::string asset_etag(const Asset& asset);

// True when an If-None-Match header names that tag (or any, "*").
bool etag_matches(std::string_view if_none_match, std::string_view etag);

// True when an Accept-Encoding header accepts brotli ("br", or "*" without br
// refused), not when br is listed with q=0.
bool accepts_brotli(std::string_view accept_encoding);

// The MIME type served for a path, from its extension.
std::string content_type_for(std::string_view path);

// Decompresses one brotli stream; none when it is damaged or not that length.
std::optional<std::string> brotli_decompress(std::string_view compressed, size_t plain_length);

}  // namespace shell
