/*
 * Makes a fresh EC key and a certificate signed with that same key through OpenSSL, then writes
 * both as PEM files. The name, dates, public key and extensions are filled in before the signing
 * step, because the signature covers them.
 */
#include "testing/test_certificate.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <stdexcept>
#include <utility>

namespace testing_support {

void make_test_certificate(const std::filesystem::path& key_file, const std::filesystem::path& cert_file) {
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
  X509* cert = X509_new();
  if (!key || !cert) throw std::runtime_error("couldn't make a test certificate");
  // Versions count from zero here: 2 means X.509 version 3, which may carry extensions.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Starts a minute in the past, so a check made at once doesn't find it not yet valid.
  X509_gmtime_adj(X509_getm_notBefore(cert), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // Subject and issuer are the same certificate, as it is self-signed.
  X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
  for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                            std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
  }
  X509_sign(cert, key, EVP_sha256());
  FILE* key_out = std::fopen(key_file.c_str(), "w");
  FILE* cert_out = std::fopen(cert_file.c_str(), "w");
  // The key is written without a cipher or passphrase, so a server can load it unattended.
  bool written = key_out && cert_out && PEM_write_PrivateKey(key_out, key, nullptr, nullptr, 0, nullptr, nullptr) &&
                 PEM_write_X509(cert_out, cert);
  if (key_out) std::fclose(key_out);
  if (cert_out) std::fclose(cert_out);
  X509_free(cert);
  EVP_PKEY_free(key);
  if (!written) throw std::runtime_error("couldn't write the test certificate");
}

}  // namespace testing_support
