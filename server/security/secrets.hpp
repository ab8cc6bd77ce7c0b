#pragma once
// The server's secrets: sign-in tokens, the six-digit codes it e-mails and the
// backup codes of two-step sign-in. None of them is stored as it was handed
// out: the store keeps a digest, so a copy of the database opens no account.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "security/encoding.hpp"

namespace security {

// Starts libsodium; false when the system's random source can't be used.
bool start_crypto();

Bytes random_bytes(std::size_t count);
std::string sha256_hex(std::string_view text);
// Compares in time that depends only on the lengths, not on where the texts
// first differ.
bool same_text(std::string_view a, std::string_view b);

// A new sign-in token: 32 random bytes as base64url (43 characters).
std::string new_token();
// What the store keeps of a token: its SHA-256 digest in hexadecimal. A token
// carries 256 random bits, so a fast digest is enough to make a stolen
// database useless for signing in.
std::string token_digest(std::string_view token);

// A six-digit code for an e-mail, from a uniform random number.
std::string new_six_digit_code();
// A code's digest with a salt of its own (both hexadecimal).
struct SaltedDigest {
  std::string salt;
  std::string digest;
};
SaltedDigest digest_code(std::string_view code);
std::string digest_code(std::string_view code, std::string_view salt);

// The ten backup codes of two-step sign-in, each 12 characters of Crockford's
// base32 (60 random bits) shown as "XXXX-XXXX-XXXX".
inline constexpr int kBackupCodeCount = 10;
std::vector<std::string> new_backup_codes();
// A typed backup code in the form it is stored from: upper case, without
// dashes or spaces, with the letters people mistake for digits (O, I, L) read
// as those digits. None when it can't be a backup code.
std::optional<std::string> normalized_backup_code(std::string_view typed);
// What the store keeps of a backup code; the user's id keeps two accounts'
// equal codes apart.
std::string backup_code_digest(std::int64_t user_id, std::string_view normalized_code);

}  // namespace security
