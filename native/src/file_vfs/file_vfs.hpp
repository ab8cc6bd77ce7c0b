#pragma once
// The company file's own SQLite VFS. An encrypted company file starts with a
// 4096-byte header that the program reads and writes itself; the SQLCipher
// database follows it. The VFS "wendrosil" wraps the process's default VFS and
// moves every offset of a main database file 4096 bytes along, so SQLite never
// sees the header. Journals and temporary files are not moved.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "db/connection.hpp"

namespace file_vfs {

// The name the VFS is registered under.
inline constexpr const char* kVfsName = "wendrosil";
// The same wrapper without the shift, for plain company files: it moves
// nothing, but every write to the file passes through the program's own layer,
// so a snapshot of it (snapshot.hpp) sees each one.
inline constexpr const char* kPlainVfsName = "wendrosil-plain";
// Bytes before the database in a file opened through the VFS.
inline constexpr std::int64_t kHeaderSize = 4096;

using CompanyKey = std::array<std::uint8_t, 32>;

// Registers the VFS with SQLite (not as the default), once per process; safe
// to call from any thread, any number of times.
void ensure_vfs_registered();

// The name of the default VFS that "wendrosil" wraps. Use it to attach a plain
// file from a connection whose main database goes through "wendrosil":
// otherwise the attached file would be read shifted too.
std::string vfs_name();

// "file:" + the path, percent-encoded (see db::file_uri), + "?vfs=" + `vfs`.
std::string company_file_uri(const std::filesystem::path& path, const std::string& vfs);

// The connect options of an encrypted company file: through "wendrosil", with
// the raw key pragma first (the 32 bytes as 64 lower-case hex digits, so
// SQLCipher runs no key derivation). Registers the VFS.
db::ConnectOptions keyed_connect_options(const std::filesystem::path& path,
                                         const CompanyKey& key);

// The connect options of a plain company file: through "wendrosil-plain".
// Registers the VFS.
db::ConnectOptions plain_connect_options(const std::filesystem::path& path);

// The value of SQLCipher's key pragma for a raw key: "x'<64 hex digits>'",
// double-quoted for SQL.
std::string raw_key_pragma_value(const CompanyKey& key);

}  // namespace file_vfs
