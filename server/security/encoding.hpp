#pragma once
// Byte-to-text encodings the server speaks: base64 for the account key
// record, base64url for sign-in tokens, hexadecimal for stored digests and
// base32 for authenticator secrets.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace security {

using Bytes = std::vector<std::uint8_t>;

std::string to_hex(const Bytes& bytes);

// Standard base64 with padding.
std::string to_base64(const Bytes& bytes);
// Standard base64 with padding, strictly: no white space, no missing padding.
std::optional<Bytes> from_base64(std::string_view text);

// URL-safe base64 without padding: what a token looks like on the wire.
std::string to_base64url(const Bytes& bytes);

// RFC 4648 base32 (A to Z, 2 to 7) without padding: the alphabet every
// authenticator app reads.
std::string to_base32(const Bytes& bytes);
// Case-insensitive; spaces and padding are ignored.
std::optional<Bytes> from_base32(std::string_view text);

}  // namespace security
