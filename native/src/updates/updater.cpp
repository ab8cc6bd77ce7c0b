/*
 * Looks for a newer release, downloads its package and puts it in place of the program's
 * executable. check_release yields the Release that download_and_install takes; both go through
 * fetch, which holds the whole body in memory under a size limit. Nothing reaches the disk until
 * the signature and the signed version have been checked. The running process keeps its old image
 * after an install, so the new release takes effect only when the program is started again from
 * the path running_executable gives.
 */
#include "updates/updater.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

#include "lib/files.hpp"
#include "updates/minisign.hpp"

namespace updates {

namespace fs = std::filesystem;

namespace {

constexpr long kConnectTimeoutSeconds = 30;
// Limits the whole manifest request, while a package has no total limit, only the minimum speed
// below.
constexpr long kManifestTimeoutSeconds = 60;
// A package download may be slow but must keep moving.
constexpr long kLowSpeedBytesPerSecond = 1024;
constexpr long kLowSpeedSeconds = 60;

struct CurlCleanup {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

// The state of one transfer, which both curl callbacks reach through their untyped pointer.
struct Download {
  std::string body;
  std::uint64_t limit = 0;
  bool too_large = false;
  const std::stop_token* stop = nullptr;
};

size_t keep_within_limit(char* data, size_t size, size_t count, void* target) {
  auto* download = static_cast<Download*>(target);
  const size_t bytes = size * count;
  // Tested before appending, so the body never grows past the limit: with 90 bytes held and a
  // limit of 100, a block of 20 is dropped whole. This also covers servers that don't announce a
  // length.
  if (download->body.size() + bytes > download->limit) {
    download->too_large = true;
    return 0;  // ends the transfer
  }
  download->body.append(data, bytes);
  return bytes;
}

// A nonzero answer makes curl abort. Curl calls this while no data arrives too, so a stalled
// download can still be stopped.
int stop_when_asked(void* target, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* download = static_cast<Download*>(target);
  return download->stop && download->stop->stop_requested() ? 1 : 0;
}

void init_curl_once() {
  static std::once_flag once;
  // Curl's global setup must be done before any handle is used; threads that fetch at the same
  // time wait here for the first one.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// GET over HTTPS only (redirects too, since release files are often served
// from another host); the body must be a 200 within `limit` bytes.
lib::Result<std::string> fetch(const UpdaterSettings& settings, const std::string& url, std::uint64_t limit,
                               bool is_package) {
  init_curl_once();
  std::unique_ptr<CURL, CurlCleanup> curl(curl_easy_init());
  if (!curl) return lib::fail("couldn't start a request");
  Download download;
  download.limit = limit;
  download.stop = &settings.stop;
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
  // Keeps curl from using signals for timeouts, since a signal would concern the whole process and
  // its other threads.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  if (is_package) {
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytesPerSecond);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
  } else {
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, kManifestTimeoutSeconds);
  }
  // Refuses an announced length over the limit before the body is read; keep_within_limit handles
  // the rest.
  curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limit));
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, keep_within_limit);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &download);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, stop_when_asked);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &download);
  // Curl calls the progress callback only when progress is switched on, so without this a stop
  // request would go unnoticed.
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  // Curl copies string options, so this temporary may end with the statement.
  curl_easy_setopt(handle, CURLOPT_USERAGENT, ("Wendrosil/" + settings.current_version).c_str());
  if (settings.ca_file) curl_easy_setopt(handle, CURLOPT_CAINFO, settings.ca_file->c_str());

  const CURLcode done = curl_easy_perform(handle);
  // Comes before the general check, because a body refused by the callback would otherwise be
  // reported as a plain write error.
  if (download.too_large || done == CURLE_FILESIZE_EXCEEDED)
    return lib::fail(url + " is larger than " + std::to_string(limit) + " bytes");
  if (done != CURLE_OK) return lib::fail(url + ": " + curl_easy_strerror(done));
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  // To curl an error page is a successful transfer, so the status must be tested separately. After
  // redirects it is that of the last answer.
  if (status != 200) return lib::fail(url + " answered with status " + std::to_string(status));
  return std::move(download.body);
}

lib::Result<CheckResult> check_endpoint(const UpdaterSettings& settings, const std::string& endpoint) {
  auto text = fetch(settings, endpoint, settings.max_manifest_bytes, false);
  if (!text) return text.failure();
  auto entry = parse_manifest(*text, settings.platform);
  if (!entry) return lib::fail(endpoint + ": " + entry.error());
  auto order = compare_versions(entry->release.version, settings.current_version);
  // parse_manifest has already accepted the manifest's version, so only the running version can be
  // at fault here.
  if (!order) return lib::fail("the running version " + settings.current_version + " isn't a version");
  CheckResult result;
  // An equal or older version returns the result without a release, so a manifest that goes back
  // to an earlier version offers no downgrade.
  if (*order <= 0) return result;
  result.kind = entry->has_platform ? CheckResult::Newer : CheckResult::NoPackageForPlatform;
  result.release = std::move(entry->release);
  return result;
}

// Reads errno, so it must be called before another system call can change it.
std::string system_error_text(const std::string& doing) { return doing + ": " + std::strerror(errno); }

// Syncs the folder so the rename itself survives a crash.
void sync_folder(const fs::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The rename has already happened by now, so a failed sync isn't reported as a failed install.
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string host_of(std::string_view url) {
  if (size_t scheme = url.find("://"); scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
  // The path is cut off before the search for "@", which may also occur in a path. "u@host:8443/x"
  // becomes "u@host:8443", then "host:8443", and finally "host".
  url = url.substr(0, url.find_first_of("/?#"));
  if (size_t at = url.rfind('@'); at != std::string_view::npos) url.remove_prefix(at + 1);
  // An IPv6 address keeps its brackets, as its colons don't start a port. If "]" is missing, npos
  // + 1 wraps to 0 and the answer is empty.
  if (url.starts_with('[')) return std::string(url.substr(0, url.find(']') + 1));
  return std::string(url.substr(0, url.find(':')));
}

lib::Result<CheckResult> check_release(const UpdaterSettings& settings) {
  if (settings.endpoints.empty()) return lib::fail("no update address is configured");
  std::string errors;
  for (const auto& endpoint : settings.endpoints) {
    if (!endpoint.starts_with("https://")) {
      errors += (errors.empty() ? "" : "; ") + endpoint + " isn't an https address";
      continue;
    }
    auto result = check_endpoint(settings, endpoint);
    // The first endpoint that answers properly decides, even if it has nothing newer. Later ones
    // are fallbacks for failures, not further places to look for a higher version.
    if (result) return result;
    errors += (errors.empty() ? "" : "; ") + result.error();
  }
  return lib::fail(errors);
}

lib::Status download_and_install(const UpdaterSettings& settings, const Release& release) {
  // Read first, so that an unusable key fails before a large download is started.
  auto key = parse_public_key(settings.pubkey);
  if (!key) return key.failure();
  if (!release.url.starts_with("https://")) return lib::fail("the package address isn't an https address");
  auto package = fetch(settings, release.url, settings.max_package_bytes, true);
  if (!package) return package.failure();
  auto comment = verify_minisign(*package, release.signature, *key);
  if (!comment) return comment.failure();
  // An older release's package is signed too: only the one whose signed
  // comment names this version may pass as it.
  if (!trusted_comment_names_version(*comment, release.version))
    return lib::fail("the signed comment doesn't name version " + release.version);
  return install_executable(settings.executable, *package);
}

lib::Status install_executable(const fs::path& executable, std::string_view bytes) {
  if (executable.empty()) return lib::fail("the program's own path is unknown");
  const fs::path folder = executable.parent_path();
  // The temporary file sits beside the executable because a rename can't cross file systems.
  // mkostemp writes the final name over the six X's, hence a string that can be changed.
  std::string temp = (folder / ("." + executable.filename().string() + ".update-XXXXXX")).string();
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return lib::fail(system_error_text("couldn't write in " + folder.string()));
  lib::Status status = lib::write_all(fd, bytes);
  // mkostemp creates the file for its owner only and not executable. From here on each step runs
  // only if the earlier ones succeeded, so the first error is the one reported.
  if (status && ::fchmod(fd, 0755) != 0) status = lib::fail(system_error_text("couldn't make it executable"));
  // The contents must be on disk before the rename, or a crash could leave the program's name on
  // an incomplete file.
  if (status && ::fsync(fd) != 0) status = lib::fail(system_error_text("couldn't sync " + temp));
  // Closes even after a failure so the descriptor isn't leaked, but doesn't let a close error
  // replace an earlier one.
  if (::close(fd) != 0 && status) status = lib::fail(system_error_text("couldn't close " + temp));
  // The rename swaps the file in one step: the path leads to either the old program or the
  // complete new one. The running process keeps the old file.
  if (status && ::rename(temp.c_str(), executable.c_str()) != 0)
    status = lib::fail(system_error_text("couldn't replace " + executable.string()));
  if (!status) {
    ::unlink(temp.c_str());
    return status;
  }
  sync_folder(folder);
  return {};
}

fs::path running_executable() {
  std::error_code error;
  std::string path = fs::read_symlink("/proc/self/exe", error).string();
  // An empty path means unknown, which install_executable refuses.
  if (error) return {};
  // Once the package has been renamed over it, the running image's link names
  // the replaced file; its path is where the new release now lives.
  constexpr std::string_view deleted = " (deleted)";
  if (path.ends_with(deleted)) path.resize(path.size() - deleted.size());
  return path;
}

}  // namespace updates
