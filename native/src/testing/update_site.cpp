/*
 * Signs packages in minisign's text format and serves them over HTTPS from a background thread.
 * The site makes its certificate first, registers its two handlers, binds a free port and then
 * starts listening. Setters and handlers share the manifest, the package and the cut flag under
 * one mutex, so a test can change them while the server runs, and the request counters are atomic.
 */
#include "testing/update_site.hpp"

#include <httplib.h>
#include <sodium.h>

#include <cstdio>
#include <stdexcept>

#include "testing/listen_in_background.hpp"
#include "testing/test_certificate.hpp"
#include "testing/temp_home.hpp"

namespace testing_support {

namespace {

// The encoded length counts a closing NUL: 3 bytes need 5 characters here, and the returned text
// has 4.
std::string to_base64(const std::uint8_t* bytes, size_t length) {
  std::string text(sodium_base64_ENCODED_LEN(length, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes, length, sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the closing NUL
  return text;
}

std::string to_base64(const std::string& bytes) {
  return to_base64(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

MinisignKeyPair::MinisignKeyPair() {
  // A repeated start returns 1, which is fine; a negative result is the failure.
  if (sodium_init() < 0) throw std::runtime_error("libsodium didn't start");
  crypto_sign_keypair(public_key_.data(), secret_key_.data());
  randombytes_buf(key_id_.data(), key_id_.size());
}

// Encodes twice. The inner line is 2 + 8 + 32 = 42 bytes, or 56 base64 characters; the whole
// two-line key file is then encoded again.
std::string MinisignKeyPair::configured_public_key() const {
  std::string line = "Ed";
  line.append(reinterpret_cast<const char*>(key_id_.data()), key_id_.size());
  line.append(reinterpret_cast<const char*>(public_key_.data()), public_key_.size());
  char id[17];
  std::uint64_t number = 0;
  // Reads the id as a little-endian number, so the last byte leads: bytes 01 00 00 00 00 00 00 00
  // print as 0000000000000001.
  for (int i = 7; i >= 0; --i) number = number << 8 | key_id_[i];
  std::snprintf(id, sizeof id, "%016llX", static_cast<unsigned long long>(number));
  const std::string file = std::string("untrusted comment: minisign public key ") + id + "\n" + to_base64(line) + "\n";
  return to_base64(file);
}

std::string MinisignKeyPair::sign(const std::string& data, const std::string& trusted_comment) const {
  // The data is hashed to 64 bytes and the hash is signed; "ED" below marks this hashed form,
  // where "Ed" would mean the data itself was signed.
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
  crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                     nullptr, 0);
  std::array<std::uint8_t, crypto_sign_BYTES> signature{};
  crypto_sign_detached(signature.data(), nullptr, hash.data(), hash.size(), secret_key_.data());
  std::string signature_line = "ED";
  signature_line.append(reinterpret_cast<const char*>(key_id_.data()), key_id_.size());
  signature_line.append(reinterpret_cast<const char*>(signature.data()), signature.size());

  // The second signature covers the first one followed by the trusted comment, so neither can be
  // swapped without failing the check.
  std::string signed_part(reinterpret_cast<const char*>(signature.data()), signature.size());
  signed_part += trusted_comment;
  std::array<std::uint8_t, crypto_sign_BYTES> global{};
  crypto_sign_detached(global.data(), nullptr, reinterpret_cast<const unsigned char*>(signed_part.data()),
                       signed_part.size(), secret_key_.data());
  return "untrusted comment: signature from minisign secret key\n" + to_base64(signature_line) +
         "\ntrusted comment: " + trusted_comment + "\n" + to_base64(global.data(), global.size()) + "\n";
}

StandInUpdateSite::StandInUpdateSite() : folder_(make_temp_dir("update-site")) {
  const auto key_file = folder_ / "key.pem";
  ca_file_ = folder_ / "cert.pem";
  make_test_certificate(key_file, ca_file_);
  server_ = std::make_unique<httplib::SSLServer>(ca_file_.c_str(), key_file.c_str());
  if (!server_->is_valid()) throw std::runtime_error("the stand-in update site couldn't load its certificate");
  server_->Get("/latest.json", [this](const httplib::Request&, httplib::Response& response) {
    ++manifest_requests_;
    std::lock_guard lock(mutex_);
    response.set_content(manifest_, "application/json");
  });
  server_->Get("/wendrosil-package", [this](const httplib::Request&, httplib::Response& response) {
    ++package_requests_;
    std::string package;
    bool cut_short = false;
    {
      std::lock_guard lock(mutex_);
      package = package_;
      cut_short = cut_short_;
    }
    // The provider runs after this handler has returned, so it shares ownership of its own copy. A
    // later set_package doesn't alter a reply under way, and the lock isn't held while sending.
    auto body = std::make_shared<std::string>(std::move(package));
    // With a cut, a 1000-byte package announces 1000 bytes but stops after 500.
    const size_t sent_before_cut = cut_short ? body->size() / 2 : body->size();
    response.set_content_provider(body->size(), "application/octet-stream",
                                  [body, sent_before_cut](size_t offset, size_t length, httplib::DataSink& sink) {
                                    if (offset >= sent_before_cut) return false;  // drops the connection
                                    const size_t chunk = std::min(length, sent_before_cut - offset);
                                    sink.write(body->data() + offset, chunk);
                                    return true;
                                  });
  });
  // Binding before the thread starts means url() has its port once the constructor returns.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("the stand-in update site couldn't listen");
  thread_ = listen_in_background(*server_);
}

StandInUpdateSite::~StandInUpdateSite() {
  // Stopping ends the listen loop; without it the join would wait forever.
  server_->stop();
  if (thread_.joinable()) thread_.join();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::string StandInUpdateSite::url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + path;
}

void StandInUpdateSite::set_manifest(std::string text) {
  std::lock_guard lock(mutex_);
  manifest_ = std::move(text);
}

void StandInUpdateSite::set_package(std::string bytes) {
  std::lock_guard lock(mutex_);
  package_ = std::move(bytes);
}

void StandInUpdateSite::cut_package_short(bool cut) {
  std::lock_guard lock(mutex_);
  cut_short_ = cut;
}

}  // namespace testing_support
