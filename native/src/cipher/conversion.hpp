#pragma once
// Leftovers of a whole-file encryption: "<file>.plain" (the plain original,
// kept until the encrypted file has opened) and "<file>.encrypting" (a copy
// being written).
#include <filesystem>

namespace cipher {

// Puts the plain original back when the file itself is missing, and deletes a
// half-written encrypting copy. Never fails.
void recover_conversion(const std::filesystem::path& path);

// Deletes the plain original once the file at `path` is an encrypted company
// file. Never fails.
void remove_plain_leftover(const std::filesystem::path& path);

}  // namespace cipher
