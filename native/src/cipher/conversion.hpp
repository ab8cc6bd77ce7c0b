#pragma once
// Whole-file encryption: a plain company file becomes a header followed by an
// SQLCipher database keyed with the company key. The encrypted copy is built
// beside the file as "<file>.encrypting", proved to open and to hold exactly
// what the plain file holds, and only then swapped in by two renames; the
// plain file stays as "<file>.plain" until the encrypted one has opened. At
// every moment the books exist whole under the file's name or as the plain
// leftover, and recover_conversion puts them back after a cut.
#include <filesystem>
#include <functional>
#include <string_view>

#include "cipher/header.hpp"
#include "cipher/keyed.hpp"
#include "db/connection.hpp"
#include "lib/result.hpp"

namespace cipher {

// The names of a conversion's files beside a company file.
std::filesystem::path encrypting_path(const std::filesystem::path& path);
std::filesystem::path plain_path(const std::filesystem::path& path);

// Fills `target`, which holds a header already, with an encrypted copy of the
// connection's database (schema, rows, user_version, application_id), written
// through the company file VFS under the key. Failure: "Couldn't encrypt: {}".
lib::Status export_encrypted_copy(db::Connection& connection, const std::filesystem::path& target,
                                  const Key& key);

// Converts the plain company file at `path` in place, writing `unlock` into
// its header. Afterwards the path holds the encrypted file and the plain file
// lies at plain_path(path); on failure the file at the path is as it was.
// Nothing may have the file open meanwhile.
lib::Status encrypt_file_in_place(const std::filesystem::path& path, const Key& key, const Unlock& unlock);

// Puts the plain original back when the file itself is missing, and deletes a
// half-written encrypting copy. Run before anything looks at the file. Never
// fails.
void recover_conversion(const std::filesystem::path& path);

// Deletes the plain original once the file at `path` is an encrypted company
// file. Never fails.
void remove_plain_leftover(const std::filesystem::path& path);

// recover_conversion and then remove_plain_leftover for every file of the
// folder that a conversion left something beside: a folder of backups, where
// nothing opens the files one by one. Never fails.
void recover_conversions_in_folder(const std::filesystem::path& folder);

// For tests only: called with the name of each step a conversion completes
// ("header written", "exported", "checked", "copy synced", "plain moved aside",
// "encrypted in place"), so a test can stop or disturb it exactly there.
using ConversionStepHook = std::function<void(std::string_view step)>;
void set_conversion_step_hook(ConversionStepHook hook);

}  // namespace cipher
