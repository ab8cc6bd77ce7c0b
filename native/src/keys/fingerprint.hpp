#pragma once
// Fingerprints of account public keys, shown to people who compare them before a
// company key is handed over.
#include <optional>
#include <string>
#include <string_view>

namespace keys {

// The trimmed text must be standard base64 of exactly 32 bytes; the answer is the
// first 8 bytes of its SHA-256 digest as four groups of four upper-case hex
// digits joined by "-". Anything else gives none.
std::optional<std::string> key_fingerprint(std::string_view public_key_base64);

}  // namespace keys
