#include "account/login_key.hpp"

#include <glib.h>
#include <openssl/sha.h>
#include <sodium.h>

#include <array>
#include <cstdlib>
#include <future>

#include "lib/app.hpp"
#include "lib/text.hpp"

namespace account {

namespace {

// Fixed for the product: every computer signing in to the same server must
// derive the same salt.
constexpr std::string_view kSaltPrefix = "Parcel torch w8 ny:";
constexpr unsigned long long kPasses = 3;
constexpr size_t kMemoryBytes = 64ull * 1024 * 1024;

}  // namespace

std::string normalized_email(std::string_view email) {
  const std::string trimmed(lib::trim_white_space(email));
  gchar* lower = g_utf8_strdown(trimmed.c_str(), static_cast<gssize>(trimmed.size()));
  std::string text = lower ? lower : trimmed;
  g_free(lower);
  return text;
}

std::string login_key(std::string_view email, std::string_view password) {
  const std::string salt_text = std::string(kSaltPrefix) + normalized_email(email);
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(salt_text.data()), salt_text.size(), digest.data());
  static_assert(crypto_pwhash_SALTBYTES == 16);

  std::array<unsigned char, 32> key{};
  if (crypto_pwhash(key.data(), key.size(), password.data(), password.size(), digest.data(), kPasses, kMemoryBytes,
                    crypto_pwhash_ALG_ARGON2ID13) != 0)
    std::abort();  // only when 64 MiB can't be had: nothing sensible is left to do
  char text[sodium_base64_ENCODED_LEN(32, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(text, sizeof text, key.data(), key.size(), sodium_base64_VARIANT_ORIGINAL);
  sodium_memzero(key.data(), key.size());
  return text;
}

std::string derive_login_key(lib::App& app, std::string_view email, std::string_view password) {
  std::promise<std::string> promise;
  auto key = promise.get_future();
  app.runtime.spawn_blocking([&] { promise.set_value(login_key(email, password)); });
  return key.get();
}

}  // namespace account
