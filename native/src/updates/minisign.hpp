#pragma once
// Checks a package against a minisign signature: an Ed25519 signature over the
// BLAKE2b-512 hash of the file, and a second signature over that signature and
// the trusted comment, so the comment can't be swapped either. Only the hashed
// form ("ED") is accepted: the legacy form signs the whole file unhashed and
// publishers no longer make it.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/result.hpp"

namespace updates {

struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

// Reads the configured key: base64 of a minisign public key file (a comment
// line, then the base64 key line). Also takes the key file's text itself.
lib::Result<MinisignPublicKey> parse_public_key(std::string_view configured);

// Verifies `data` against the text of a minisign signature file and answers
// the signed trusted comment (what follows "trusted comment: ").
lib::Result<std::string> verify_minisign(std::string_view data, std::string_view signature_file,
                                         const MinisignPublicKey& key);

// True when the trusted comment names the version as the field
// "version:{version}" (fields are separated by spaces or tabs).
bool trusted_comment_names_version(std::string_view comment, std::string_view version);

}  // namespace updates
