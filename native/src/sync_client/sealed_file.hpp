#pragma once
// The sealed form a snapshot travels in: the file cut into pieces of 1 MiB,
// each sealed with the company sync key as one stream (libsodium's
// secretstream, XChaCha20-Poly1305), so a copy of any size is sealed, sent,
// received and opened a piece at a time and is never held whole in memory.
// The stream binds the pieces in order and marks the last, so a piece that
// is missing, moved, changed or added after the end fails to open.
//
//   "WSNAP01\n" (8 bytes), the stream header (24 bytes), then each piece
//   sealed (its bytes and 17 more); the last one, marked final, is shorter
//   than a full piece or empty.
#include <cstddef>
#include <filesystem>

#include "cipher/keyed.hpp"
#include "lib/result.hpp"

namespace sync_client {

inline constexpr std::size_t kSealedPiece = std::size_t{1} << 20;

// Seals the file `from` into `to` (made anew).
lib::Status seal_file(const cipher::Key& key, const std::filesystem::path& from, const std::filesystem::path& to);

// Opens a sealed file `from` into `to`; false (and `to` removed) when it
// doesn't open whole with this key. A copy sealed as one body by an earlier
// version (nonce, ciphertext, tag) opens too.
bool open_sealed_file(const cipher::Key& key, const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace sync_client
