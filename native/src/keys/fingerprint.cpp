/*
 * Decodes the key strictly into a fixed buffer and hashes the raw bytes, so blanks around the text
 * never change the code people compare.
 */
#include "lib/text.hpp"
#include "keys/fingerprint.hpp"

#include <openssl/sha.h>
#include <sodium.h>

#include <array>
#include <cstdio>

namespace keys {

std::optional<std::string> key_fingerprint(std::string_view public_key_base64) {
  std::string_view text = lib::trim_blanks(public_key_base64);
  std::array<unsigned char, 33> key{};  // one spare byte tells a longer key apart
  size_t length = 0;
  if (sodium_init() < 0) return std::nullopt;
  // The null arguments allow no ignored characters and no trailing text; 33 bytes fit but fail the
  // length test, and 36 exceed the buffer and are refused by libsodium.
  if (sodium_base642bin(key.data(), key.size(), text.data(), text.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      length != 32)
    return std::nullopt;
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(key.data(), 32, digest.data());
  // 16 digits, 3 dashes and the closing zero fill it exactly.
  char out[20];
  std::snprintf(out, sizeof out, "%02X%02X-%02X%02X-%02X%02X-%02X%02X", digest[0], digest[1], digest[2],
                digest[3], digest[4], digest[5], digest[6], digest[7]);
  return std::string(out);
}

}  // namespace keys
