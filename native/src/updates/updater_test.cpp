// The updater's pieces that need no network: version order, the signed
// comment's version, the manifest, the signature check and the install.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "testing/program.hpp"
#include "testing/temp_home.hpp"
#include "testing/update_site.hpp"
#include "updates/manifest.hpp"
#include "updates/minisign.hpp"
#include "updates/updater.hpp"

namespace updates {
namespace {

// Orders by number and pre-release tag, never by text: as text "0.1.100" would sort before
// "0.1.99" and "beta.10" before "beta.2". The table also fixes that a pre-release ranks below its
// release, that a word such as "alpha" ranks above a number in the same place, and that what
// follows "+" doesn't count.
TEST(UpdateVersions, CompareAsSemanticVersions) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  };
  const Case cases[] = {
      {"0.1.46", "0.1.45", 1},        {"0.1.45", "0.1.45", 0},        {"0.1.44", "0.1.45", -1},
      {"0.1.100", "0.1.99", 1},       {"1.0.0", "0.99.99", 1},        {"0.2.0", "0.1.45", 1},
      {"1.0.0-beta.2", "1.0.0", -1},  {"1.0.0-beta.10", "1.0.0-beta.2", 1},
      {"1.0.0-alpha", "1.0.0-1", 1},  {"1.0.0+build.7", "1.0.0", 0},
  };
  for (const auto& c : cases) {
    auto order = compare_versions(c.a, c.b);
    ASSERT_TRUE(order) << c.a << " vs " << c.b;
    // Only the sign of the answer is relied on, so it is folded to -1, 0 or 1 before the
    // comparison.
    EXPECT_EQ(*order < 0 ? -1 : (*order > 0 ? 1 : 0), c.order) << c.a << " vs " << c.b;
  }
  // Text that isn't a full version has no order: a missing or extra part, a leading zero, a "v" in
  // front or an empty pre-release is refused, not guessed at.
  for (const char* bad : {"", "1.2", "1.2.3.4", "01.2.3", "v1.2.3", "1.2.x", "1.2.3-"})
    EXPECT_FALSE(compare_versions(bad, "1.0.0")) << bad;
}

TEST(UpdateSignedComment, NamesTheVersionAsAField) {
  EXPECT_TRUE(trusted_comment_names_version("timestamp:1700000000\tversion:0.1.46", "0.1.46"));
  EXPECT_TRUE(trusted_comment_names_version("version:0.1.46 file:wendrosil", "0.1.46"));
  // The wanted version is a prefix of this one, so the match has to run to the end of the field.
  EXPECT_FALSE(trusted_comment_names_version("version:0.1.460", "0.1.46"));
  EXPECT_FALSE(trusted_comment_names_version("wendrosil 0.1.46", "0.1.46"));
  // The key must match from the start of a field too; finding "version:0.1.46" somewhere in the
  // text is not enough.
  EXPECT_FALSE(trusted_comment_names_version("myversion:0.1.46", "0.1.46"));
  EXPECT_FALSE(trusted_comment_names_version("", "0.1.46"));
}

TEST(UpdateManifest, ReadsThisPlatformsPackage) {
  const std::string manifest = R"({"version":"0.1.46","notes":null,"pub_date":"2026-12-01T10:00:00Z",
    "platforms":{"linux-x86_64":{"url":"https://example.org/w","signature":"sig"}}})";
  auto entry = parse_manifest(manifest, "linux-x86_64");
  ASSERT_TRUE(entry) << entry.error();
  EXPECT_TRUE(entry->has_platform);
  EXPECT_EQ(entry->release.version, "0.1.46");
  // A null "notes" reads as no notes, while a number there makes the whole manifest unreadable, as
  // the list below shows.
  EXPECT_FALSE(entry->release.notes);
  EXPECT_EQ(entry->release.url, "https://example.org/w");
  // A manifest that lacks this platform still parses; has_platform keeps that case apart from a
  // failure.
  auto other = parse_manifest(manifest, "linux-aarch64");
  ASSERT_TRUE(other);
  EXPECT_FALSE(other->has_platform);

  for (const char* bad : {"not json", "[]", R"({"platforms":{}})", R"({"version":"soon","platforms":{}})",
                          R"({"version":"0.1.46"})", R"({"version":"0.1.46","notes":5,"platforms":{}})",
                          R"({"version":"0.1.46","platforms":{"linux-x86_64":{"url":"https://x"}}})"})
    EXPECT_FALSE(parse_manifest(bad, "linux-x86_64")) << bad;
}

// The port and path are cut off. An IPv6 address keeps its brackets, and the colons inside them
// are not taken for the start of a port.
TEST(UpdateHost, IsTheEndpointsHostName) {
  EXPECT_EQ(host_of("https://updates.wendrosil.example/latest.json"), "updates.wendrosil.example");
  EXPECT_EQ(host_of("https://localhost:8443/updates/latest.json"), "localhost");
  EXPECT_EQ(host_of("https://[::1]:8443/latest.json"), "[::1]");
}

TEST(UpdateSignature, AcceptsOnlyTheConfiguredKeysSignatureOfTheseBytes) {
  testing_support::MinisignKeyPair key, other_key;
  auto public_key = parse_public_key(key.configured_public_key());
  ASSERT_TRUE(public_key) << public_key.error();
  // The configured text is base64 of a 113-byte key file.
  EXPECT_EQ(key.configured_public_key().size(), 152u);

  const std::string package = "a new program";
  auto comment = verify_minisign(package, key.sign(package, "version:0.1.46"), *public_key);
  ASSERT_TRUE(comment) << comment.error();
  EXPECT_EQ(*comment, "version:0.1.46");

  // The three refusals differ in one thing each: the bytes, the signing key, and a text that has
  // no signature in it.
  EXPECT_FALSE(verify_minisign(package + "!", key.sign(package, "version:0.1.46"), *public_key));
  EXPECT_FALSE(verify_minisign(package, other_key.sign(package, "version:0.1.46"), *public_key));
  EXPECT_FALSE(verify_minisign(package, "untrusted comment: x\n", *public_key));

  // A trusted comment changed after signing no longer matches.
  std::string swapped = key.sign(package, "version:0.1.44");
  // Both versions are 14 characters long, so only the comment's text changes. The package's own
  // signature still fits, which leaves the signature over the comment to catch the swap.
  swapped.replace(swapped.find("version:0.1.44"), 14, "version:0.1.46");
  EXPECT_FALSE(verify_minisign(package, swapped, *public_key));

  EXPECT_FALSE(parse_public_key(""));
  EXPECT_FALSE(parse_public_key("bm90IGEga2V5"));
}

TEST(UpdateInstall, ReplacesTheFileWholeAndExecutable) {
  const auto folder = testing_support::make_temp_dir("install");
  const auto executable = folder / "wendrosil";
  // The unnamed stream closes at the end of this statement, so the old text is in the file before
  // the install begins.
  std::ofstream(executable) << "old";
  ASSERT_TRUE(install_executable(executable, "new program"));
  EXPECT_EQ(testing_support::read_text(executable), "new program");
  struct stat info {};
  ASSERT_EQ(::stat(executable.c_str(), &info), 0);
  // The mask drops the file type but keeps the set-user-id, set-group-id and sticky bits, so these
  // must be clear as well.
  EXPECT_EQ(info.st_mode & 07777, 0755u);
  // Nothing is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
}

}  // namespace
}  // namespace updates
