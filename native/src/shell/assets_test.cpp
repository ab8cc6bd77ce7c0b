#include "shell/assets.hpp"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(AssetsTest, EveryEmbeddedAssetDecompressesToItsStatedLength) {
  const auto& assets = shell::embedded_assets();
  ASSERT_FALSE(assets.empty());
  std::set<std::string_view> paths;
  for (const auto& asset : assets) {
    EXPECT_TRUE(asset.path.starts_with("/")) << asset.path;
    EXPECT_TRUE(paths.insert(asset.path).second) << "twice: " << asset.path;
    auto plain = shell::load_asset(asset.path);
    ASSERT_TRUE(plain) << asset.path;
    EXPECT_EQ(plain->size(), asset.plain_length) << asset.path;
  }
  EXPECT_TRUE(paths.count("/index.html"));
  EXPECT_TRUE(paths.count("/favicon.svg"));
}

TEST(AssetsTest, TheStartPageIsServedForTheRootAndRefersToEmbeddedScripts) {
  auto page = shell::load_asset("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page, shell::load_asset("/index.html"));
  EXPECT_EQ(page, shell::load_asset(""));
  EXPECT_NE(page->find("<div id=\"root\">"), std::string::npos);
  EXPECT_NE(page->find("<title>Wendrosil</title>"), std::string::npos);

  // Every script and style sheet the start page names is in the table.
  size_t at = 0;
  int referenced = 0;
  while ((at = page->find("/assets/", at)) != std::string::npos) {
    size_t end = page->find('"', at);
    ASSERT_NE(end, std::string::npos);
    std::string path = page->substr(at, end - at);
    EXPECT_TRUE(shell::load_asset(path)) << path;
    ++referenced;
    at = end;
  }
  EXPECT_GE(referenced, 2) << "the main script and the style sheet";
}

TEST(AssetsTest, UnknownPathsAreNotServed) {
  for (const char* path : {"/missing.js", "/index.html/", "index.html", "/../index.html", "/INDEX.HTML"})
    EXPECT_FALSE(shell::load_asset(path)) << path;
}

TEST(AssetsTest, ADamagedStreamIsRefused) {
  const auto& asset = shell::embedded_assets().front();
  std::string damaged(asset.compressed);
  damaged[damaged.size() / 2] ^= 0x5a;
  damaged[damaged.size() / 2 + 1] ^= 0xa5;
  EXPECT_FALSE(shell::brotli_decompress(damaged, asset.plain_length));
  EXPECT_FALSE(shell::brotli_decompress(asset.compressed.substr(0, asset.compressed.size() / 2), asset.plain_length));
  EXPECT_FALSE(shell::brotli_decompress("not brotli at all", 100));
  // The stated length must match exactly, in either direction.
  EXPECT_FALSE(shell::brotli_decompress(asset.compressed, asset.plain_length - 1));
  EXPECT_FALSE(shell::brotli_decompress(asset.compressed, asset.plain_length + 1));
  EXPECT_TRUE(shell::brotli_decompress(asset.compressed, asset.plain_length));
}

TEST(AssetsTest, ContentTypesFollowTheExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/", "text/html; charset=utf-8"},
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/index-abc.js", "text/javascript; charset=utf-8"},
      {"/assets/index-abc.css", "text/css; charset=utf-8"},
      {"/favicon.svg", "image/svg+xml"},
      {"/icon.png", "image/png"},
      {"/data.json", "application/json"},
      {"/font.woff2", "font/woff2"},
      {"/blob", "application/octet-stream"},
      {"/archive.js.gz", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(shell::content_type_for(path), type) << path;
}

}  // namespace
