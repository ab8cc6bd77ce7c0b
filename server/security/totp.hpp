#pragma once
// Time-based one-time passwords as authenticator apps make them (RFC 6238):
// HMAC-SHA-1 over the number of 30-second steps since 1970, six digits.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "security/encoding.hpp"

namespace security {

inline constexpr std::int64_t kTotpStepSeconds = 30;
inline constexpr std::size_t kTotpSecretBytes = 20;

// The step that holds the given moment.
std::int64_t totp_step(std::int64_t unix_seconds);

// The code of one step, `digits` long (authenticators show 6; the published
// test vectors have 8).
std::string totp_code(const Bytes& secret, std::int64_t step, int digits = 6);

// The step whose code `code` is, looking at the step of `unix_seconds` and one
// step either side (a phone's clock may be a little off); none when no code
// of those steps matches. The caller refuses a step it has seen before.
std::optional<std::int64_t> totp_matching_step(const Bytes& secret, std::string_view code,
                                               std::int64_t unix_seconds);

// The address an authenticator app reads from the QR code.
std::string totp_uri(std::string_view issuer, std::string_view account, std::string_view base32_secret);

}  // namespace security
