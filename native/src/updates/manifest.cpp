/*
 * Turns release manifest text into a ManifestEntry for one platform and puts version strings in
 * semantic version order. parse_manifest checks the fields common to all platforms before it looks
 * up the package, and takes a version only if parse_version can read it, so compare_versions can
 * later read it too. Malformed input comes back as a failure or an empty optional.
 */
#include "updates/manifest.hpp"

#include <charconv>
#include <vector>

#include <nlohmann/json.hpp>

namespace updates {

namespace {

using json = nlohmann::json;

// Keeps empty parts, so "1..2" gives "1", "" and "2", and empty text gives one empty part. The
// checks in parse_version rely on seeing these to reject them.
std::vector<std::string_view> split_at(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  while (true) {
    size_t end = text.find(separator);
    parts.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return parts;
    text.remove_prefix(end + 1);
  }
}

bool is_number(std::string_view text) {
  // "0" passes but "01" doesn't; compare_numbers needs this, since it takes a longer string for a
  // larger number.
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

bool is_identifier(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-')) return false;
  return true;
}

// Numbers compare by value: longer digit strings without leading zeros are larger.
int compare_numbers(std::string_view a, std::string_view b) {
  // Nothing is converted to an integer, so a number of any length compares without overflow.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

// The parts are views into the text given to parse_version, which must outlive them.
struct Version {
  std::vector<std::string_view> core;        // major, minor, patch
  std::vector<std::string_view> prerelease;  // empty for a release
};

std::optional<Version> parse_version(std::string_view text) {
  // Build metadata goes first because it may hold a dash: "1.2.3+a-b" would otherwise seem to have
  // the pre-release "b".
  text = text.substr(0, text.find('+'));
  Version version;
  size_t dash = text.find('-');
  version.core = split_at(text.substr(0, dash), '.');
  if (version.core.size() != 3) return std::nullopt;
  for (auto part : version.core)
    if (!is_number(part)) return std::nullopt;
  // "1.2.3-" gives one empty identifier and is refused, so an empty list can only mean a release.
  if (dash != std::string_view::npos) {
    version.prerelease = split_at(text.substr(dash + 1), '.');
    for (auto part : version.prerelease)
      if (!is_identifier(part)) return std::nullopt;
  }
  return version;
}

int compare_prerelease(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
  // A release ranks above any of its pre-releases.
  if (a.empty() || b.empty()) return a.empty() == b.empty() ? 0 : (a.empty() ? 1 : -1);
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    bool a_number = is_number(a[i]), b_number = is_number(b[i]);
    // Numbers compare by value, a number ranks below text, and texts compare by character:
    // "beta.2" < "beta.10", and "1" < "alpha".
    int order = a_number && b_number ? compare_numbers(a[i], b[i])
                : a_number != b_number ? (a_number ? -1 : 1)
                                       : (a[i] < b[i] ? -1 : (a[i] == b[i] ? 0 : 1));
    if (order != 0) return order;
  }
  // When all shared identifiers are equal the longer list ranks higher: "beta" < "beta.1".
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::optional<std::string> optional_text(const json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end() || found->is_null()) return std::nullopt;
  // A value of the wrong type counts as absent. For a url or signature parse_manifest then fails;
  // a pub_date just becomes empty.
  if (!found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

}  // namespace

std::string_view this_platform() {
#if defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#else
  return "linux-unknown";
#endif
}

std::optional<int> compare_versions(std::string_view a, std::string_view b) {
  auto first = parse_version(a), second = parse_version(b);
  if (!first || !second) return std::nullopt;
  for (size_t i = 0; i < 3; ++i)
    if (int order = compare_numbers(first->core[i], second->core[i]); order != 0) return order;
  return compare_prerelease(first->prerelease, second->prerelease);
}

lib::Result<ManifestEntry> parse_manifest(std::string_view text, std::string_view platform) {
  // The last argument turns exceptions off, so bad text gives a discarded value to test for.
  json manifest = json::parse(text, nullptr, false);
  if (manifest.is_discarded() || !manifest.is_object()) return lib::fail("the release manifest isn't JSON");
  auto version = manifest.find("version");
  if (version == manifest.end() || !version->is_string() || !parse_version(version->get<std::string>()))
    return lib::fail("the release manifest has no valid version");
  if (auto notes = manifest.find("notes"); notes != manifest.end() && !notes->is_null() && !notes->is_string())
    return lib::fail("the release manifest's notes aren't text");
  auto platforms = manifest.find("platforms");
  if (platforms == manifest.end() || !platforms->is_object())
    return lib::fail("the release manifest has no platforms");

  ManifestEntry entry;
  entry.release.version = version->get<std::string>();
  entry.release.notes = optional_text(manifest, "notes");
  entry.release.pub_date = optional_text(manifest, "pub_date").value_or("");
  auto package = platforms->find(std::string(platform));
  // Having no package for the platform isn't a failure: the version and notes are returned with
  // has_platform still false, so the caller can still tell that a newer release exists.
  if (package == platforms->end()) return entry;
  if (!package->is_object()) return lib::fail("the release manifest's package entry isn't an object");
  auto url = optional_text(*package, "url");
  auto signature = optional_text(*package, "signature");
  if (!url || !signature) return lib::fail("the release manifest's package entry needs a url and a signature");
  entry.release.url = *url;
  entry.release.signature = *signature;
  entry.has_platform = true;
  return entry;
}

}  // namespace updates
