#pragma once
// The server's TLS certificate when the operator gives none: a self-signed
// certificate made once and kept in the data folder, so clients can trust it
// once (it is its own certificate authority) and keep trusting it across
// restarts.
#include <filesystem>
#include <string>

namespace tls {

struct CertificateFiles {
  std::filesystem::path cert;
  std::filesystem::path key;
};

struct Made {
  CertificateFiles files;
  std::string error;  // empty when the files are there
};

// DIR/cert.pem and DIR/key.pem, made when either is missing: a P-256 key
// (readable by the owner only) and a certificate valid for ten years with
// the CA basic constraint, for 127.0.0.1, localhost and `host`.
Made self_signed_in(const std::filesystem::path& dir, const std::string& host);

}  // namespace tls
