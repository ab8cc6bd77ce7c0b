/*
 * Turns a moment into a step number, the step and a shared secret into a decimal code by
 * HMAC-SHA-1, and a typed code back into the step it belongs to. Checking recomputes the codes of
 * three neighbouring steps and answers which one matched, so that the caller can remember it.
 * Nothing is kept between calls.
 */
#include "security/totp.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "security/secrets.hpp"

namespace security {

// Moment 59 falls in step 1. For -1 the sum is (-1 - 30 + 1) / 30 = -1, where plain division would
// cut towards zero and answer 0.
std::int64_t totp_step(std::int64_t unix_seconds) {
  // Floor division: a moment before 1970 is not a case worth a wrong step.
  return unix_seconds >= 0 ? unix_seconds / kTotpStepSeconds : (unix_seconds - kTotpStepSeconds + 1) / kTotpStepSeconds;
}

std::string totp_code(const Bytes& secret, std::int64_t step, int digits) {
  unsigned char counter[8];
  auto value = static_cast<std::uint64_t>(step);
  // The HMAC input is the step as eight bytes, highest first, whatever the machine's own byte
  // order: step 1 becomes seven zero bytes and a 1.
  for (int i = 7; i >= 0; --i) {
    counter[i] = static_cast<unsigned char>(value & 0xff);
    value >>= 8;
  }
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int mac_length = 0;
  HMAC(EVP_sha1(), secret.data(), static_cast<int>(secret.size()), counter, sizeof counter, mac, &mac_length);
  // Dynamic truncation: four bytes at the offset the last nibble names.
  const int offset = mac[mac_length - 1] & 0x0f;
  // The offset is at most 15, so the last byte read is 18 of SHA-1's 0 to 19. Masking with 0x7f
  // drops the top bit and keeps the number below 2^31.
  const std::uint32_t binary = (static_cast<std::uint32_t>(mac[offset] & 0x7f) << 24) |
                               (static_cast<std::uint32_t>(mac[offset + 1]) << 16) |
                               (static_cast<std::uint32_t>(mac[offset + 2]) << 8) | mac[offset + 3];
  std::uint32_t modulus = 1;
  for (int i = 0; i < digits; ++i) modulus *= 10;
  std::string code = std::to_string(binary % modulus);
  // Leading zeros belong to the code: a remainder of 1234 becomes "001234". With one to nine
  // digits the modulus fits 32 bits and the remainder is never longer than `digits`.
  return std::string(static_cast<std::size_t>(digits) - code.size(), '0') + code;
}

std::optional<std::int64_t> totp_matching_step(const Bytes& secret, std::string_view code, std::int64_t unix_seconds) {
  if (code.size() != 6) return std::nullopt;
  const std::int64_t now = totp_step(unix_seconds);
  // Should two of the steps share a code, the earliest is kept.
  std::optional<std::int64_t> found;
  // Every candidate is computed and compared, so the time taken doesn't tell
  // which step matched.
  for (std::int64_t step = now - 1; step <= now + 1; ++step)
    if (same_text(totp_code(secret, step), code) && !found) found = step;
  return found;
}

namespace {
std::string percent_encoded(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned bytes keep the table index within 0 to 15 for UTF-8 too: "é" becomes %C3%A9.
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~' || c == '@') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}
}  // namespace

std::string totp_uri(std::string_view issuer, std::string_view account, std::string_view base32_secret) {
  return "otpauth://totp/" + percent_encoded(issuer) + ":" + percent_encoded(account) +
         "?secret=" + std::string(base32_secret) + "&issuer=" + percent_encoded(issuer) +
         "&algorithm=SHA1&digits=6&period=30";
}

}  // namespace security
