/*
 * Turns bytes into text and back: libsodium does hexadecimal and base64, and a small bit buffer
 * does base32. The libsodium encoders need room for a terminating zero, which is cut off before
 * the text is returned. The decoders give no value at all for text they refuse, rather than the
 * part read so far.
 */
#include "security/encoding.hpp"

#include <sodium.h>

namespace security {

std::string to_hex(const Bytes& bytes) {
  // Two digits a byte and the terminating zero: 32 bytes need 65 characters, of which 64 are kept.
  std::string text(bytes.size() * 2 + 1, '\0');
  sodium_bin2hex(text.data(), text.size(), bytes.data(), bytes.size());
  text.pop_back();
  return text;
}

namespace {

std::string sodium_base64(const Bytes& bytes, int variant) {
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), variant), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), variant);
  text.resize(text.size() - 1);  // the terminating zero
  return text;
}

constexpr char kBase32Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

}  // namespace

std::string to_base64(const Bytes& bytes) { return sodium_base64(bytes, sodium_base64_VARIANT_ORIGINAL); }

std::string to_base64url(const Bytes& bytes) {
  return sodium_base64(bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
}

std::optional<Bytes> from_base64(std::string_view text) {
  // Room for three bytes per four characters, rounded up generously; the real length is set after
  // decoding. "YWJj" gets 6 bytes and uses 3.
  Bytes bytes(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium stops at the first foreign character and still reports
  // success, so the end must be compared too: that is what refuses "YWJj!".
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  bytes.resize(length);
  return bytes;
}

std::string to_base32(const Bytes& bytes) {
  std::string text;
  unsigned buffer = 0;
  int bits = 0;
  for (std::uint8_t byte : bytes) {
    buffer = (buffer << 8) | byte;
    bits += 8;
    // Letters are taken from the top of the waiting bits. "f" is 01100110: 01100 gives M, and the
    // 110 left over is filled with zeros to 11000 below, giving Y. Bits already used stay higher
    // up in the buffer and are masked away.
    while (bits >= 5) {
      text += kBase32Alphabet[(buffer >> (bits - 5)) & 31];
      bits -= 5;
    }
  }
  if (bits > 0) text += kBase32Alphabet[(buffer << (5 - bits)) & 31];
  return text;
}

std::optional<Bytes> from_base32(std::string_view text) {
  Bytes bytes;
  unsigned buffer = 0;
  int bits = 0;
  for (char c : text) {
    if (c == ' ' || c == '=') continue;
    int value;
    if (c >= 'A' && c <= 'Z') value = c - 'A';
    else if (c >= 'a' && c <= 'z') value = c - 'a';
    else if (c >= '2' && c <= '7') value = c - '2' + 26;
    else return std::nullopt;
    buffer = (buffer << 5) | static_cast<unsigned>(value);
    bits += 5;
    // A byte is written once eight bits wait. Fewer than eight left at the end are dropped as
    // filling: "MY" holds ten bits, one byte and two spare.
    if (bits >= 8) {
      bytes.push_back(static_cast<std::uint8_t>(buffer >> (bits - 8)));
      bits -= 8;
    }
  }
  return bytes;
}

}  // namespace security
