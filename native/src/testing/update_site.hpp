#pragma once
// A stand-in update site for tests: HTTPS on loopback with a throwaway
// certificate for 127.0.0.1 and localhost (trusted only through its CA file),
// serving a release manifest at "/latest.json" and a package at
// "/wendrosil-package". Also a minisign key pair made in the test, which
// signs packages the way the release tooling does.
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class SSLServer;
}

namespace testing_support {

class MinisignKeyPair {
 public:
  MinisignKeyPair();
  // The public key as the build configures it: base64 of the key file.
  std::string configured_public_key() const;
  // The text of a minisign signature file for `data` (hashed form), whose
  // trusted comment is `trusted_comment`.
  std::string sign(const std::string& data, const std::string& trusted_comment) const;

 private:
  std::array<std::uint8_t, 8> key_id_{};
  std::array<std::uint8_t, 32> public_key_{};
  std::array<std::uint8_t, 64> secret_key_{};
};

class StandInUpdateSite {
 public:
  StandInUpdateSite();
  ~StandInUpdateSite();
  StandInUpdateSite(const StandInUpdateSite&) = delete;
  StandInUpdateSite& operator=(const StandInUpdateSite&) = delete;

  // "https://127.0.0.1:{port}{path}"
  std::string url(const std::string& path) const;
  const std::filesystem::path& ca_file() const { return ca_file_; }

  void set_manifest(std::string text);
  void set_package(std::string bytes);
  // The package's reply announces its whole length but ends halfway.
  void cut_package_short(bool cut);
  int manifest_requests() const { return manifest_requests_; }
  int package_requests() const { return package_requests_; }

 private:
  std::filesystem::path folder_;
  std::filesystem::path ca_file_;
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::string manifest_;
  std::string package_;
  bool cut_short_ = false;
  std::atomic<int> manifest_requests_{0};
  std::atomic<int> package_requests_{0};
};

}  // namespace testing_support
