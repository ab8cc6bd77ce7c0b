/*
 * Tests the certificate maker through the files it leaves on disk, parsed again with OpenSSL as a
 * client or server would do. The cases cover the names and permissions of a new pair, its reuse on
 * a second call, an IP address as host, and a folder that can't be created.
 */
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "testing/files.hpp"
#include "testing/temp_home.hpp"
#include "tls/certificate.hpp"

namespace tls {
namespace {

using server_testing::file_text;

struct X509Deleter {
  void operator()(X509* cert) const { X509_free(cert); }
};

// Null when the file can't be opened or holds no PEM certificate, so callers assert on the result
// before they use it.
std::unique_ptr<X509, X509Deleter> read_certificate(const std::filesystem::path& path) {
  FILE* in = std::fopen(path.c_str(), "r");
  if (!in) return nullptr;
  std::unique_ptr<X509, X509Deleter> cert(PEM_read_X509(in, nullptr, nullptr, nullptr));
  std::fclose(in);
  return cert;
}

TEST(ServerCertificate, MadeOnceForTheLoopbackNamesAndTheHost) {
  const auto dir = testing_support::make_temp_dir("cert");
  const Made made = self_signed_in(dir, "books.example");
  ASSERT_EQ(made.error, "");
  EXPECT_EQ(made.files.cert, dir / "cert.pem");
  EXPECT_EQ(made.files.key, dir / "key.pem");

  auto cert = read_certificate(made.files.cert);
  ASSERT_TRUE(cert);
  // 1 is OpenSSL's answer for the CA basic constraint; other non-zero values stand for weaker
  // signs of an authority, so the test compares with 1 exactly.
  EXPECT_EQ(X509_check_ca(cert.get()), 1);  // clients may trust it as its own authority
  EXPECT_EQ(X509_check_ip_asc(cert.get(), "127.0.0.1", 0), 1);
  EXPECT_EQ(X509_check_host(cert.get(), "localhost", 0, 0, nullptr), 1);
  EXPECT_EQ(X509_check_host(cert.get(), "books.example", 0, 0, nullptr), 1);
  EXPECT_NE(X509_check_host(cert.get(), "other.example", 0, 0, nullptr), 1);

  struct stat key_stat{};
  ASSERT_EQ(::stat(made.files.key.c_str(), &key_stat), 0);
  // The mask leaves only the permission bits, without the file type that st_mode also carries.
  EXPECT_EQ(key_stat.st_mode & 0777, 0600u);
  FILE* key_in = std::fopen(made.files.key.c_str(), "r");
  EVP_PKEY* key = PEM_read_PrivateKey(key_in, nullptr, nullptr, nullptr);
  std::fclose(key_in);
  // Shows that the two files belong together: the certificate's public key matches the private
  // key.
  EXPECT_EQ(X509_check_private_key(cert.get(), key), 1);
  EVP_PKEY_free(key);

  // Kept across restarts: the same files, even for another host.
  const std::string cert_text = file_text(made.files.cert);
  const std::string key_text = file_text(made.files.key);
  // The other host would give different names if a certificate were made again, and a new key
  // would differ too, so equal texts prove that nothing was rewritten.
  ASSERT_EQ(self_signed_in(dir, "127.0.0.1").error, "");
  EXPECT_EQ(file_text(made.files.cert), cert_text);
  EXPECT_EQ(file_text(made.files.key), key_text);
}

TEST(ServerCertificate, AnIpHostIsNamedAsAnAddress) {
  const auto dir = testing_support::make_temp_dir("cert");
  ASSERT_EQ(self_signed_in(dir, "10.1.2.3").error, "");
  auto cert = read_certificate(dir / "cert.pem");
  ASSERT_TRUE(cert);
  // This check looks at IP entries only, so it would fail if the address had been written as a DNS
  // name.
  EXPECT_EQ(X509_check_ip_asc(cert.get(), "10.1.2.3", 0), 1);
}

TEST(ServerCertificate, AFolderThatCantBeWrittenGivesASentence) {
  // /proc takes no new folders, not even from root. The failed folder creation isn't reported by
  // itself; the sentence comes from the key, the first file written.
  const Made made = self_signed_in("/proc/no-such-folder", "127.0.0.1");
  EXPECT_EQ(made.error, "Couldn't write /proc/no-such-folder/key.pem.");
}

}  // namespace
}  // namespace tls
