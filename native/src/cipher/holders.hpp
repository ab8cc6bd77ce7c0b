#pragma once
// Key holders: the company key is kept in the company file only wrapped, once
// for each way in (a password for the file, the online account's password,
// the recovery code), each under a key derived from that secret with
// Argon2id. Also the codes this program hands out: recovery codes,
// invitation codes and key ids.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/header.hpp"
#include "cipher/keyed.hpp"
#include "db/pool.hpp"
#include "lib/result.hpp"

namespace cipher {

// A key_holders row; the same record as a lock box's LockedKey.
using KeyHolder = LockedKey;

// The Argon2id cost of every key derived from a secret: 64 MiB, 3 passes,
// one lane, a 32-byte output.
inline constexpr std::uint32_t kArgonMemoryKiB = 65536;
inline constexpr std::uint32_t kArgonPasses = 3;
inline constexpr std::uint32_t kArgonLanes = 1;
// The salt this program writes; readers take any salt of 8 bytes or more.
inline constexpr std::size_t kSaltSize = 16;
inline constexpr std::size_t kMinimumSaltSize = 8;

// The key Argon2id derives from the secret's UTF-8 bytes and the salt; none
// when the salt is shorter than 8 bytes.
std::optional<Key> derive_key(std::string_view secret, std::span<const std::uint8_t> salt);

// The company key wrapped for one secret: a fresh 16-byte salt and the key
// sealed under the key derived from it, both base64.
struct WrappedKey {
  std::string salt;
  std::string wrapped;
};
WrappedKey wrap_company_key(const Key& key, std::string_view secret);

// The company key from the first holder whose secret this is and whose key
// passes the key check; holders with damaged salts or wrapped keys are passed
// over. None when no holder accepts the secret.
std::optional<Key> unwrap_company_key(const std::vector<KeyHolder>& holders, std::string_view key_check,
                                      std::string_view secret);

// A recovery code as its holder takes it: its ASCII letters and digits only,
// in upper case, in groups of four joined by "-".
std::string normalise_recovery_code(std::string_view typed);

// 160 random bits in the 32-letter alphabet without I, O, 0 and 1: eight
// groups of four joined by "-" (39 characters).
std::string new_recovery_code();
// 12 letters of the same alphabet in three groups of four (14 characters).
std::string new_invite_code();
// 12 random bytes as base64 without "+", "/" and "=" (at most 16 letters
// and digits): names a company key in the keyring and in the header.
std::string new_key_id();

// The holders in id order, or the database's text.
lib::Result<std::vector<KeyHolder>> load_key_holders(const db::Pool& pool);

// The company's protection as a lock box (key id, key check, holders, no
// sync), read from the database; none when it isn't protected or the holders
// can't be read.
std::optional<Unlock> load_protection(const db::Pool& pool);

}  // namespace cipher
