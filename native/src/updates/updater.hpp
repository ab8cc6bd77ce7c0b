#pragma once
// The self-updater: asks the update site for its release manifest, downloads
// a newer release's package, checks its signature and puts it in place of the
// executable. Network access is HTTPS only, checked against the system's
// certificate authorities.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "lib/result.hpp"
#include "updates/manifest.hpp"

namespace updates {

struct UpdaterSettings {
  std::vector<std::string> endpoints;   // manifest addresses, tried in order
  std::string pubkey;                   // the configured minisign public key
  std::string current_version;          // the running release
  std::string platform;                 // the manifest's key for this computer
  std::filesystem::path executable;     // what an installed package replaces
  std::optional<std::string> ca_file;   // trusted instead of the system's authorities (tests)
  std::uint64_t max_manifest_bytes = 1 << 20;
  std::uint64_t max_package_bytes = std::uint64_t{256} << 20;  // held in memory until verified
  std::stop_token stop;                 // ends a transfer early when stop is requested
};

// What the manifest says about this computer.
struct CheckResult {
  enum Kind { NoNewer, NoPackageForPlatform, Newer } kind = NoNewer;
  Release release;  // for Newer
};

// Asks the endpoints in order; the first that answers with a readable
// manifest decides. A failure is the updater's own text (for standard error).
lib::Result<CheckResult> check_release(const UpdaterSettings& settings);

// Downloads the release's package, verifies it and installs it over the
// executable. Nothing is written beside the executable before the signature
// has been verified; any failure leaves the executable as it was.
lib::Status download_and_install(const UpdaterSettings& settings, const Release& release);

// Writes the bytes to a temporary file beside `executable`, mode 0755, synced,
// and renames it over the executable.
lib::Status install_executable(const std::filesystem::path& executable, std::string_view bytes);

// The host name of an address such as "https://updates.example.org/latest.json".
std::string host_of(std::string_view url);

// The path of the running program, also after it was replaced on disk.
std::filesystem::path running_executable();

}  // namespace updates
