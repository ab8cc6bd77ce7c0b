/*
 * Makes tokens and codes from libsodium's random source and turns them into SHA-256 digests for
 * keeping. Digests can't be turned back, so a value handed in later is checked by digesting it the
 * same way, with the same salt or user id. start_crypto comes before the rest.
 */
#include "security/secrets.hpp"

#include <sodium.h>

#include <cstdio>

namespace security {

namespace {
constexpr char kCrockford[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
constexpr std::size_t kBackupCodeLength = 12;
}  // namespace

// libsodium answers 1 when it is already started, so calling this again is harmless.
bool start_crypto() { return sodium_init() >= 0; }

Bytes random_bytes(std::size_t count) {
  Bytes bytes(count);
  randombytes_buf(bytes.data(), bytes.size());
  return bytes;
}

std::string sha256_hex(std::string_view text) {
  Bytes digest(crypto_hash_sha256_BYTES);
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(text.data()), text.size());
  return to_hex(digest);
}

bool same_text(std::string_view a, std::string_view b) {
  // sodium_memcmp takes a single length for both texts, so they must be equally long before it
  // runs.
  if (a.size() != b.size()) return false;
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string new_token() { return to_base64url(random_bytes(32)); }

std::string token_digest(std::string_view token) { return sha256_hex(token); }

std::string new_six_digit_code() {
  char text[8];
  // The padding keeps leading zeros: 42 becomes "000042".
  std::snprintf(text, sizeof text, "%06u", static_cast<unsigned>(randombytes_uniform(1'000'000)));
  return text;
}

SaltedDigest digest_code(std::string_view code) {
  // The salt must be kept beside the digest: checking a typed code means calling the two-argument
  // form with it.
  std::string salt = to_hex(random_bytes(16));
  std::string digest = digest_code(code, salt);
  return {std::move(salt), std::move(digest)};
}

std::string digest_code(std::string_view code, std::string_view salt) {
  return sha256_hex(std::string(salt) + ":" + std::string(code));
}

std::vector<std::string> new_backup_codes() {
  std::vector<std::string> codes;
  for (int i = 0; i < kBackupCodeCount; ++i) {
    std::string code;
    for (std::size_t j = 0; j < kBackupCodeLength; ++j) {
      if (j > 0 && j % 4 == 0) code += '-';
      // The alphabet has exactly 32 characters, so each one carries five random bits.
      code += kCrockford[randombytes_uniform(32)];
    }
    codes.push_back(code);
  }
  return codes;
}

std::optional<std::string> normalized_backup_code(std::string_view typed) {
  std::string code;
  for (char c : typed) {
    if (c == '-' || c == ' ') continue;
    // Upper case comes first, so the replacements below catch small letters too: "l" becomes "L",
    // then "1".
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == 'O') c = '0';
    if (c == 'I' || c == 'L') c = '1';
    if (std::string_view(kCrockford).find(c) == std::string_view::npos || c == '\0') return std::nullopt;
    code += c;
  }
  if (code.size() != kBackupCodeLength) return std::nullopt;
  return code;
}

// Takes the form normalized_backup_code returns; a code still holding its dashes would give
// another digest.
std::string backup_code_digest(std::int64_t user_id, std::string_view normalized_code) {
  return sha256_hex("backup:" + std::to_string(user_id) + ":" + std::string(normalized_code));
}

}  // namespace security
