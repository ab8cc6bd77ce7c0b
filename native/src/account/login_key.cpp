#include "account/login_key.hpp"

#include <openssl/sha.h>
#include <sodium.h>
#include <unicode/ucasemap.h>

#include <array>
#include <cstdlib>
#include <future>

#include "app_state/app_state.hpp"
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
  // The root locale's full lower-case mapping ("İ" becomes "i" and a combining
  // dot), whatever this computer's locale: every computer must derive the
  // same salt from the same address.
  UErrorCode status = U_ZERO_ERROR;
  UCaseMap* map = ucasemap_open("", U_FOLD_CASE_DEFAULT, &status);
  if (U_FAILURE(status)) return trimmed;
  std::string lower(trimmed.size() * 3 + 1, '\0');
  int32_t length = ucasemap_utf8ToLower(map, lower.data(), static_cast<int32_t>(lower.size()), trimmed.data(),
                                        static_cast<int32_t>(trimmed.size()), &status);
  ucasemap_close(map);
  if (U_FAILURE(status)) return trimmed;
  lower.resize(static_cast<size_t>(length));
  return lower;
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

std::string derive_login_key(app_state::AppState& app, std::string_view email, std::string_view password) {
  std::promise<std::string> promise;
  auto key = promise.get_future();
  app.runtime.spawn_blocking([&] { promise.set_value(login_key(email, password)); });
  return key.get();
}

}  // namespace account
