/*
 * Decodes minisign keys and signature files and checks data against them with libsodium. The key
 * from parse_public_key goes into verify_minisign, which gives the trusted comment back only after
 * both the data's signature and the comment's own have matched. That order matters to callers:
 * trusted_comment_names_version only searches text and proves nothing about a comment that hasn't
 * been verified.
 */
#include "updates/minisign.hpp"

#include <sodium.h>

#include <optional>
#include <string>
#include <vector>

namespace updates {

namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment:";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  // Four base64 characters carry three bytes, and the extra 3 covers rounding: a 56-character key
  // line gets room for 45 bytes and fills 42.
  std::vector<std::uint8_t> bytes(text.size() * 3 / 4 + 3);
  size_t length = 0;
  // With no characters to ignore and no end pointer, libsodium refuses text it can't decode to the
  // end, even for one stray space; callers therefore trim first.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::nullopt;
  bytes.resize(length);
  return bytes;
}

// The file's lines without their line ends ("\n" or "\r\n"); a last empty
// line from a closing line feed is dropped.
std::vector<std::string_view> file_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string_view trim_spaces(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

lib::Result<MinisignPublicKey> key_from_line(std::string_view line) {
  auto bytes = decode_base64(trim_spaces(line));
  // The 42 bytes are 2 for the algorithm, 8 for the key id and 32 for the key itself.
  if (!bytes || bytes->size() != 42 || (*bytes)[0] != 'E' || (*bytes)[1] != 'd')
    return lib::fail("the update public key isn't a minisign public key");
  MinisignPublicKey key;
  std::copy(bytes->begin() + 2, bytes->begin() + 10, key.key_id.begin());
  std::copy(bytes->begin() + 10, bytes->end(), key.key.begin());
  return key;
}

}  // namespace

lib::Result<MinisignPublicKey> parse_public_key(std::string_view configured) {
  configured = trim_spaces(configured);
  if (configured.empty()) return lib::fail("no update public key is configured");
  // An owned copy, because the lines below are views into it until key_from_line has copied the
  // bytes out.
  std::string key_file(configured);
  if (!configured.starts_with(kUntrustedPrefix)) {
    // This undoes only the outer base64; the key line inside the file is base64 again and is
    // decoded in key_from_line.
    auto decoded = decode_base64(configured);
    if (!decoded) return lib::fail("the update public key isn't base64");
    key_file.assign(decoded->begin(), decoded->end());
  }
  auto lines = file_lines(key_file);
  // A bare key line (no comment line) is taken too.
  if (lines.size() == 1) return key_from_line(lines[0]);
  if (lines.size() != 2 || !lines[0].starts_with(kUntrustedPrefix))
    return lib::fail("the update public key isn't a minisign public key");
  return key_from_line(lines[1]);
}

lib::Result<std::string> verify_minisign(std::string_view data, std::string_view signature_file,
                                         const MinisignPublicKey& key) {
  auto lines = file_lines(signature_file);
  // The four lines are the untrusted comment, the data's signature, the trusted comment and the
  // signature over that. Neither signature covers the first line, so nothing but its prefix is
  // used.
  if (lines.size() != 4 || !lines[0].starts_with(kUntrustedPrefix) || !lines[2].starts_with(kTrustedPrefix))
    return lib::fail("the signature isn't a minisign signature");
  auto signature = decode_base64(trim_spaces(lines[1]));
  // 2 bytes of algorithm, 8 of key id and 64 of signature.
  if (!signature || signature->size() != 74) return lib::fail("the signature isn't a minisign signature");
  if ((*signature)[0] != 'E' || (*signature)[1] != 'D')
    return lib::fail("the signature doesn't use the hashed minisign form");
  // The key id only allows a clearer message for a wrong key; the proof is in the signature checks
  // below.
  if (!std::equal(key.key_id.begin(), key.key_id.end(), signature->begin() + 2))
    return lib::fail("the package was signed with another key");
  const std::uint8_t* signature_bytes = signature->data() + 10;

  // At its maximum of 64 bytes this hash is the BLAKE2b-512 that the hashed form signs.
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
  crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                     nullptr, 0);
  if (crypto_sign_verify_detached(signature_bytes, hash.data(), hash.size(), key.key.data()) != 0)
    return lib::fail("the package's signature doesn't match");

  // Not trimmed, since each byte of the comment is part of what was signed.
  const std::string_view comment = lines[2].substr(kTrustedPrefix.size());
  auto global = decode_base64(trim_spaces(lines[3]));
  if (!global || global->size() != crypto_sign_BYTES) return lib::fail("the signature isn't a minisign signature");
  // What was signed is the 64 raw signature bytes followed directly by the comment, which ties the
  // comment to this very package.
  std::string signed_part(reinterpret_cast<const char*>(signature_bytes), crypto_sign_BYTES);
  signed_part.append(comment);
  if (crypto_sign_verify_detached(global->data(), reinterpret_cast<const unsigned char*>(signed_part.data()),
                                  signed_part.size(), key.key.data()) != 0)
    return lib::fail("the signature's trusted comment doesn't match");
  return std::string(comment);
}

bool trusted_comment_names_version(std::string_view comment, std::string_view version) {
  const std::string wanted = "version:" + std::string(version);
  while (!comment.empty()) {
    size_t end = comment.find_first_of(" \t");
    // Whole fields are compared, so "version:1.2.3" doesn't match "version:1.2.30". Doubled
    // separators give empty fields, which can't match.
    if (comment.substr(0, end) == wanted) return true;
    if (end == std::string_view::npos) break;
    comment.remove_prefix(end + 1);
  }
  return false;
}

}  // namespace updates
