/*
 * Makes the server's self-signed certificate and its key on first use, and hands back the files
 * already there on later calls. A new key is generated, a certificate is built around it and
 * signed with it, and both are written as PEM, each through a temporary file. Failures come back
 * as a sentence in the result instead of an exception, and the steps after a failed one don't run.
 */
#include "tls/certificate.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <set>

namespace tls {

namespace {

// 3650 days, or 315,360,000 seconds; leap days aren't counted, so it ends two or three days before
// the calendar date.
constexpr long kValidSeconds = 10L * 365 * 24 * 3600;

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
  void operator()(X509* cert) const { X509_free(cert); }
};

// The 16 bytes hold an IPv6 address, the larger of the two kinds. A host name parses as neither
// and gives false.
bool is_ip_address(const std::string& host) {
  unsigned char buffer[16];
  return inet_pton(AF_INET, host.c_str(), buffer) == 1 || inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

// The names the certificate is good for: the loopback names, and the host
// the server listens on (the machine's name when that is every address).
std::string subject_alt_names(const std::string& host) {
  std::string name = host;
  if (host == "0.0.0.0" || host == "::") {
    // Zeroed, and one byte is held back from gethostname, so the name ends in a null even when it
    // is cut short.
    char machine[256] = {};
    if (gethostname(machine, sizeof machine - 1) == 0) name = machine;
  }
  std::set<std::string> entries = {"IP:127.0.0.1", "DNS:localhost"};
  if (!name.empty()) entries.insert((is_ip_address(name) ? "IP:" : "DNS:") + name);
  std::string joined;
  for (const auto& entry : entries) joined += (joined.empty() ? "" : ",") + entry;
  return joined;
}

bool add_extension(X509* cert, int nid, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // The certificate stands as both issuer and subject, since it signs itself. The "hash" value is
  // computed from the subject's public key, so that key must be set before this is called.
  X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
  if (!extension) return false;
  const bool added = X509_add_ext(cert, extension, -1) == 1;
  // X509_add_ext stored a copy, so this one is freed whether or not it was added.
  X509_EXTENSION_free(extension);
  return added;
}

std::unique_ptr<X509, CertFree> make_certificate(EVP_PKEY* key, const std::string& host) {
  std::unique_ptr<X509, CertFree> cert(X509_new());
  if (!cert) return nullptr;
  // Versions count from zero: 2 means X.509 version 3, the one that allows extensions.
  X509_set_version(cert.get(), 2);
  // A random serial: a certificate made again must not look like the old one.
  unsigned char serial[16];
  if (RAND_bytes(serial, sizeof serial) != 1) return nullptr;
  // Clears the top bit, so the serial is a positive number that fits in 16 bytes without a leading
  // zero byte.
  serial[0] &= 0x7f;
  BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert.get()));
  BN_free(number);
  // Valid from an hour ago, so a client whose clock runs a little behind still accepts a new
  // certificate.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), kValidSeconds);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Wendrosil server"),
                             -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(host.c_str()), -1,
                             -1, 0);
  X509_set_issuer_name(cert.get(), name);
  // The extensions go in before signing because the signature covers them; the first one that
  // fails stops the rest.
  const bool extended = add_extension(cert.get(), NID_basic_constraints, "critical,CA:TRUE") &&
                        add_extension(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign") &&
                        add_extension(cert.get(), NID_ext_key_usage, "serverAuth") &&
                        add_extension(cert.get(), NID_subject_key_identifier, "hash") &&
                        add_extension(cert.get(), NID_subject_alt_name, subject_alt_names(host));
  if (!extended || X509_sign(cert.get(), key, EVP_sha256()) == 0) return nullptr;
  return cert;
}

// Writes through a temporary file beside `path`, created with `mode`, then
// renamed over it: a reader never sees half a file.
template <class Write>
bool write_file(const std::filesystem::path& path, mode_t mode, Write&& write) {
  const std::string temporary = path.string() + ".new";
  ::unlink(temporary.c_str());
  // O_EXCL insists on a new file, so `mode` applies from its creation and an older file's
  // permissions can't linger. That is why a leftover of an interrupted run is unlinked first.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return false;
  ::fchmod(fd, mode);  // whatever the process's umask
  FILE* out = ::fdopen(fd, "w");
  if (!out) {
    ::close(fd);
    return false;
  }
  // The data goes from the stdio buffer to the kernel, then to the disk, before the rename makes
  // it visible under the final name.
  bool written = write(out) && std::fflush(out) == 0 && ::fsync(fd) == 0;
  // fclose stands first so that it runs even after a failed write; it closes `fd` as well.
  written = std::fclose(out) == 0 && written;
  if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

Made self_signed_in(const std::filesystem::path& dir, const std::string& host) {
  CertificateFiles files{dir / "cert.pem", dir / "key.pem"};
  std::error_code error;
  // Both files are kept without being opened, so another `host` changes nothing while they exist.
  // If only one is there, both are made anew.
  if (std::filesystem::exists(files.cert, error) && std::filesystem::exists(files.key, error)) return {files, ""};
  std::filesystem::create_directories(dir, error);  // a failure shows when the key is written

  std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  if (!key) return {files, "Couldn't make a key for the server's certificate."};
  auto cert = make_certificate(key.get(), host);
  if (!cert) return {files, "Couldn't make the server's certificate."};
  // The key first: a certificate without its key would be kept and never work.
  const bool key_written = write_file(files.key, 0600, [&](FILE* out) {
    // No cipher or passphrase is given, so the key is stored as plain PEM and file mode 0600 is
    // what restricts who reads it.
    return PEM_write_PrivateKey(out, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
  });
  if (!key_written) return {files, "Couldn't write " + files.key.string() + "."};
  const bool cert_written =
      write_file(files.cert, 0644, [&](FILE* out) { return PEM_write_X509(out, cert.get()) == 1; });
  if (!cert_written) return {files, "Couldn't write " + files.cert.string() + "."};
  return {files, ""};
}

}  // namespace tls
