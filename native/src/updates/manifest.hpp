#pragma once
// The release manifest ("latest.json") the update site publishes:
//   {"version": "0.1.46", "notes": "…" or null, "pub_date": "2026-12-01T10:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://…", "signature": "<minisign signature file>"}}}
// and the comparison of release versions.
#include <optional>
#include <string>
#include <string_view>

#include "lib/result.hpp"

namespace updates {

// The manifest's key for the computer this program was built for.
std::string_view this_platform();

struct Release {
  std::string version;
  std::optional<std::string> notes;
  std::string pub_date;
  std::string url;        // the package: the new executable
  std::string signature;  // the text of its minisign signature file
};

struct ManifestEntry {
  Release release;
  bool has_platform = false;  // false: the manifest offers nothing for `platform`
};

// Reads the manifest for `platform`; a failure names what is wrong with it.
lib::Result<ManifestEntry> parse_manifest(std::string_view text, std::string_view platform);

// Compares two versions as semantic versions ("1.2.3", "1.2.3-beta.2"; build
// metadata after "+" is ignored): negative, zero or positive like strcmp.
// None when either is not a version.
std::optional<int> compare_versions(std::string_view a, std::string_view b);

}  // namespace updates
