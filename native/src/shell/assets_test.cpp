/*
 * Checks the table of web files built into the program and the functions that serve them: finding
 * a file by request path, unpacking its Brotli data, and working out its caching, type and tag
 * headers. Tests that need real data take it from embedded_assets(), so they run on whatever files
 * the build put there; the header rules are pinned by small tables of input and expected answer.
 * The tests share no state and can run in any order.
 */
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
    // insert() gives false for a path already in the set, so two table entries with the same path
    // fail here.
    EXPECT_TRUE(paths.insert(asset.path).second) << "twice: " << asset.path;
    auto plain = shell::load_asset(asset.path);
    // ASSERT, not EXPECT: the next line dereferences the optional, which must not be empty.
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
  // An empty path means the root, yet "index.html" without its slash is refused in
  // UnknownPathsAreNotServed.
  EXPECT_EQ(page, shell::load_asset(""));
  EXPECT_NE(page->find("<div id=\"root\">"), std::string::npos);
  EXPECT_NE(page->find("<title>Wendrosil</title>"), std::string::npos);

  // Every script and style sheet the start page names is in the table.
  size_t at = 0;
  int referenced = 0;
  // A reference runs from "/assets/" up to the next double quote: src="/assets/a.js" yields
  // /assets/a.js. The search goes on from that quote, so each round moves forward and the loop
  // ends.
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
  // Lookup is by exact path: a trailing slash, a missing leading slash, a ".." step or another
  // letter case each make it a different, unknown path.
  for (const char* path : {"/missing.js", "/index.html/", "index.html", "/../index.html", "/INDEX.HTML"})
    EXPECT_FALSE(shell::load_asset(path)) << path;
}

TEST(AssetsTest, ADamagedStreamIsRefused) {
  const auto& asset = shell::embedded_assets().front();
  // A copy, so the embedded table stays as it is for the other checks.
  std::string damaged(asset.compressed);
  // XOR with a constant other than zero changes the byte whatever it was. The two indexes need a
  // stream of at least three bytes.
  damaged[damaged.size() / 2] ^= 0x5a;
  damaged[damaged.size() / 2 + 1] ^= 0xa5;
  // Brotli carries no checksum: flipped bytes inside the data can decode to
  // other bytes of the same length. They must never pass for the original.
  const auto original = shell::brotli_decompress(asset.compressed, asset.plain_length);
  const auto from_damaged = shell::brotli_decompress(damaged, asset.plain_length);
  EXPECT_TRUE(!from_damaged || from_damaged != original);
  // Half a stream stops before its end mark and must be refused, not answered with the part that
  // did decode.
  EXPECT_FALSE(shell::brotli_decompress(asset.compressed.substr(0, asset.compressed.size() / 2), asset.plain_length));
  EXPECT_FALSE(shell::brotli_decompress("not brotli at all", 100));
  // The stated length must match exactly, in either direction.
  EXPECT_FALSE(shell::brotli_decompress(asset.compressed, asset.plain_length - 1));
  EXPECT_FALSE(shell::brotli_decompress(asset.compressed, asset.plain_length + 1));
  EXPECT_TRUE(shell::brotli_decompress(asset.compressed, asset.plain_length));
}

TEST(AssetsTest, OnlyFilesNamedAfterTheirContentAreKeptForGood) {
  const char* immutable = "public, max-age=31536000, immutable";
  // The rows fit one rule: directly in /assets/, a name, a "-", exactly eight hash characters,
  // then an extension. In "index-l-IOue0K" the last eight are "l-IOue0K" with a "-" before them;
  // in "my-long-name" they are "ong-name" with an "l" before them, so that file is not kept.
  const std::pair<const char*, const char*> cases[] = {
      {"/assets/index-1LY9v5nl.js", immutable},
      {"/assets/index-Dq1AFRu_.css", immutable},
      {"/assets/vendor-react-a1b2c3d4.js", immutable},
      {"/assets/index-l-IOue0K.js", immutable},  // a hash holding a "-"
      {"/assets/my-long-name.js", "no-cache"},
      {"/", "no-cache"},
      {"/index.html", "no-cache"},
      {"/favicon.svg", "no-cache"},
      {"/assets/index.js", "no-cache"},         // no hash
      {"/assets/index-abc.js", "no-cache"},     // too short to be one
      {"/assets/index-1LY9v5nl0.js", "no-cache"},  // too long
      {"/assets/index-1LY9v5nl", "no-cache"},   // no extension
      {"/assets/x/index-1LY9v5nl.js", "no-cache"},
      {"/other/index-1LY9v5nl.js", "no-cache"},
      {"/assets/-1LY9v5nl.js", "no-cache"},
  };
  for (const auto& [path, cache_control] : cases) EXPECT_EQ(shell::cache_control_for(path), cache_control) << path;
  // Every file the start page names is kept for good.
  for (const auto& asset : shell::embedded_assets())
    if (asset.path.starts_with("/assets/"))
      EXPECT_EQ(shell::cache_control_for(asset.path), immutable) << asset.path;
}

TEST(AssetsTest, BrotliIsSentOnlyWhereItIsAccepted) {
  // The coding's name is compared whole and without regard to case, a weight of zero in any
  // spelling refuses it, and an entry for br outranks "*", even when "*" comes first.
  const std::pair<const char*, bool> cases[] = {
      {"gzip, deflate, br, zstd", true}, {"br", true},       {"BR;q=1", true},   {"gzip;q=1.0, br;q=0.5", true},
      {"*", true},                       {"", false},        {"gzip, deflate", false}, {"br;q=0", false},
      {"br; q=0.000, gzip", false},      {"*, br;q=0", false}, {"brotli", false}, {"identity", false},
      {"gzip, *;q=0", false},
  };
  for (const auto& [header, accepted] : cases) EXPECT_EQ(shell::accepts_brotli(header), accepted) << header;
}

TEST(AssetsTest, AnUnchangedFileIsKnownByItsTag) {
  const auto& first = shell::embedded_assets().front();
  // First and last must be different files for the tags to differ; the table has at least
  // /index.html and /favicon.svg.
  const auto& last = shell::embedded_assets().back();
  const std::string tag = shell::asset_etag(first);
  EXPECT_TRUE(tag.starts_with("W/\"")) << tag;
  EXPECT_EQ(tag, shell::asset_etag(first));
  EXPECT_NE(tag, shell::asset_etag(last));
  // Drops the W/ that marks a weak tag. The match ignores that mark, so the bare quoted form is
  // accepted too.
  const std::string strong = tag.substr(2);
  for (const std::string& header : {tag, strong, "\"x\", " + tag, std::string("*")})
    EXPECT_TRUE(shell::etag_matches(header, tag)) << header;
  // The last header has a stray character after the closing quote: finding the tag somewhere in
  // the header is not enough.
  for (const std::string& header : {std::string(), shell::asset_etag(last), std::string("\"x\""), tag + "x"})
    EXPECT_FALSE(shell::etag_matches(header, tag)) << header;
}

TEST(AssetsTest, ContentTypesFollowTheExtension) {
  // Only the last extension counts: "/archive.js.gz" is judged by .gz, not .js, and gets the
  // general type for unknown content.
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
