#include "cipher/conversion.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "db/pool.hpp"
#include "file_vfs/file_vfs.hpp"

namespace cipher {

namespace fs = std::filesystem;

namespace {

constexpr const char* kEncryptingSuffix = "encrypting";
constexpr const char* kPlainSuffix = "plain";

std::mutex hook_mutex;
ConversionStepHook step_hook;

void reached(std::string_view step) {
  ConversionStepHook hook;
  {
    std::lock_guard lock(hook_mutex);
    hook = step_hook;
  }
  if (hook) hook(step);
}

fs::path with_suffix(const fs::path& path, const char* suffix) { return fs::path(path.string() + "." + suffix); }

// The copy and whatever SQLite kept beside it while writing it: a journal
// left by a cut export would otherwise be played back into the next copy of
// the same name.
void remove_copy(const fs::path& copy) {
  std::error_code ignored;
  for (const char* extra : {"", "-journal", "-wal", "-shm"}) fs::remove(fs::path(copy.string() + extra), ignored);
}

bool flush_file(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int result;
  do result = ::fsync(fd);
  while (result != 0 && errno == EINTR);
  const int error = errno;
  ::close(fd);
  errno = error;
  return result == 0;
}

// A rename is durable only once the folder that holds both names is synced.
void flush_folder(const fs::path& path) {
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  while (::fsync(fd) != 0 && errno == EINTR) {
  }
  ::close(fd);
}

std::string quoted_name(const std::string& name) {
  std::string quoted = "\"";
  for (char c : name) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

lib::Failure mismatch(const std::string& label) {
  return lib::fail("The encrypted copy didn't match the original (" + label + ").");
}

// The key as SQLCipher takes a raw key: x'…' with 64 hex digits.
SecretText raw_key_text(const Key& key) {
  SecretText text = "x'";
  text += hex_lower(key);
  text += "'";
  return text;
}

// "ATTACH DATABASE ? AS <schema> KEY ?" with the file's URI and the key text.
// The key text is bound without SQLite copying it, so the one copy there is
// is the caller's, which it wipes.
lib::Status attach(db::Connection& connection, const std::string& uri, const char* schema, std::string_view key) {
  auto statement = connection.prepare(std::string("ATTACH DATABASE ? AS ") + schema + " KEY ?");
  if (!statement) return statement.failure();
  if (auto bound = statement->bind_text(1, uri); !bound) return bound;
  if (sqlite3_bind_text64(statement->handle(), 2, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8) != SQLITE_OK)
    return db::failure_of(connection.handle());
  return statement->run();
}

lib::Result<std::int64_t> integer_pragma(db::Connection& connection, const std::string& schema, const char* name) {
  auto value = connection.query_value("PRAGMA " + schema + "." + name);
  if (!value) return value.failure();
  return value->is_number_integer() ? value->get<std::int64_t>() : 0;
}

lib::Status copy_header_pragmas(db::Connection& connection) {
  for (const char* name : {"user_version", "application_id"}) {
    auto value = integer_pragma(connection, "main", name);
    if (!value) return value.failure();
    if (auto set = connection.exec(std::string("PRAGMA encrypted_copy.") + name + " = " + std::to_string(*value)); !set)
      return set;
  }
  return {};
}

// The checks that the copy holds exactly what the original holds. A check
// that finds a difference answers its label; a query that fails answers the
// database's own text.
lib::Status check_integrity(db::Connection& copy) {
  auto first = copy.query_value("PRAGMA integrity_check");
  if (!first) return first.failure();
  if (!first->is_string() || first->get<std::string>() != "ok") return mismatch("integrity check");
  auto pages = copy.prepare("PRAGMA cipher_integrity_check");
  if (!pages) return pages.failure();
  auto row = pages->step();
  if (!row) return row.failure();
  if (*row) return mismatch("page check");
  return {};
}

lib::Status check_schema_and_pragmas(db::Connection& copy) {
  auto differing = copy.query_value(
      "SELECT (SELECT COUNT(*) FROM (SELECT type, name, tbl_name, sql FROM main.sqlite_master "
      "EXCEPT SELECT type, name, tbl_name, sql FROM original.sqlite_master)) + "
      "(SELECT COUNT(*) FROM (SELECT type, name, tbl_name, sql FROM original.sqlite_master "
      "EXCEPT SELECT type, name, tbl_name, sql FROM main.sqlite_master))");
  if (!differing) return differing.failure();
  if (!differing->is_number_integer() || differing->get<std::int64_t>() != 0) return mismatch("tables");
  for (const char* name : {"user_version", "application_id"}) {
    auto mine = integer_pragma(copy, "main", name);
    if (!mine) return mine.failure();
    auto theirs = integer_pragma(copy, "original", name);
    if (!theirs) return theirs.failure();
    if (*mine != *theirs) return mismatch(name);
  }
  return {};
}

lib::Status check_table(db::Connection& copy, const std::string& table) {
  const std::string name = quoted_name(table);
  // EXCEPT compares whole rows but sees two equal rows as one: the counts
  // catch a row that is there once instead of twice.
  auto statement = copy.prepare("SELECT (SELECT COUNT(*) FROM main." + name + "), (SELECT COUNT(*) FROM original." +
                                name + "), (SELECT COUNT(*) FROM (SELECT * FROM original." + name +
                                " EXCEPT SELECT * FROM main." + name + ")), (SELECT COUNT(*) FROM (SELECT * FROM main." +
                                name + " EXCEPT SELECT * FROM original." + name + "))");
  if (!statement) return statement.failure();
  auto row = statement->step();
  if (!row) return row.failure();
  if (!*row) return mismatch(table);
  if (statement->column_int64(0) != statement->column_int64(1) || statement->column_int64(2) != 0 ||
      statement->column_int64(3) != 0)
    return mismatch(table);
  return {};
}

lib::Status check_rows(db::Connection& copy) {
  std::vector<std::string> tables;
  {
    auto statement = copy.prepare("SELECT name FROM original.sqlite_master WHERE type = 'table'");
    if (!statement) return statement.failure();
    for (;;) {
      auto row = statement->step();
      if (!row) return row.failure();
      if (!*row) break;
      tables.push_back(statement->column_text(0));
    }
  }
  for (const auto& table : tables)
    if (auto checked = check_table(copy, table); !checked) return checked;
  return {};
}

lib::Status check_copy(db::Connection& copy, const fs::path& original) {
  if (auto checked = check_integrity(copy); !checked) return checked;
  // The plain file is read from byte 0 through the platform's own VFS, not
  // shifted past a header it doesn't have.
  if (auto attached = attach(copy, file_vfs::company_file_uri(original, file_vfs::vfs_name()), "original", "");
      !attached)
    return attached;
  if (auto checked = check_schema_and_pragmas(copy); !checked) return checked;
  return check_rows(copy);
}

// Exports the plain file into the copy on a pool of its own, closed before
// the copy is checked.
lib::Status export_from(const fs::path& path, const fs::path& copy, const Key& key) {
  db::ConnectOptions options;
  options.path = path;
  db::PoolOptions pool_options;
  pool_options.max_connections = 1;
  auto pool = db::connect_pool(options, pool_options);
  if (!pool) return lib::fail("Couldn't open " + path.string() + ": " + pool.error());
  lib::Status exported;
  {
    auto lease = pool->acquire();
    exported = lease ? export_encrypted_copy(lease->connection(), copy, key) : lib::Status(lease.failure());
  }
  pool->close();
  return exported;
}

lib::Status verify(const fs::path& path, const fs::path& copy, const Key& key) {
  auto options = file_vfs::keyed_connect_options(copy, key.bytes());
  // The checks read both files whole and sort every table for EXCEPT: a
  // larger page cache and sorting in memory take a good part off their time.
  options.pragma("cache_size", "-65536").pragma("temp_store", "MEMORY");
  auto connection = db::connect(options);
  if (!connection) return lib::fail("The encrypted copy didn't open: " + connection.error());
  lib::Status checked = check_copy(*connection, path);
  connection->close();
  return checked;
}

// Steps 4 to 8: the copy is written and proved, or the failure is answered.
lib::Status build_copy(const fs::path& path, const fs::path& copy, const Key& key) {
  if (auto exported = export_from(path, copy, key); !exported) return exported;
  reached("exported");
  if (auto checked = verify(path, copy, key); !checked) return checked;
  reached("checked");
  // SQLite synced its own commit; this makes sure no page of the copy is only
  // in memory when its name takes the place of the books.
  if (!flush_file(copy)) return lib::fail("Couldn't write " + copy.string() + ": " + std::strerror(errno));
  reached("copy synced");
  return {};
}

lib::Status swap_in(const fs::path& path, const fs::path& copy, const fs::path& plain) {
  std::error_code error;
  fs::rename(path, plain, error);
  if (error) return lib::fail("Couldn't replace " + path.string() + ": " + error.message());
  flush_folder(path);
  reached("plain moved aside");
  fs::rename(copy, path, error);
  if (error) {
    std::error_code ignored;
    fs::rename(plain, path, ignored);
    remove_copy(copy);
    flush_folder(path);
    return lib::fail("Couldn't replace " + path.string() + ": " + error.message());
  }
  flush_folder(path);
  reached("encrypted in place");
  return {};
}

}  // namespace

fs::path encrypting_path(const fs::path& path) { return with_suffix(path, kEncryptingSuffix); }
fs::path plain_path(const fs::path& path) { return with_suffix(path, kPlainSuffix); }

lib::Status export_encrypted_copy(db::Connection& connection, const fs::path& target, const Key& key) {
  file_vfs::ensure_vfs_registered();
  const SecretText key_text = raw_key_text(key);
  // The copy is opened through the company file VFS: its database starts at
  // byte 4096, behind the header already written there.
  if (auto attached = attach(connection, file_vfs::company_file_uri(target, file_vfs::kVfsName), "encrypted_copy",
                             std::string_view(key_text.data(), key_text.size()));
      !attached)
    return lib::fail("Couldn't encrypt: " + attached.error());
  // The copy is trusted only once it has been checked whole and synced, and
  // any failure deletes it: writing it needs no journal and no syncs of its
  // own, and a large cache spares re-encrypting pages it would evict.
  lib::Status copied = connection.exec(
      "PRAGMA encrypted_copy.journal_mode = OFF; PRAGMA encrypted_copy.synchronous = OFF; "
      "PRAGMA encrypted_copy.cache_size = -65536");
  if (copied) copied = connection.exec("SELECT sqlcipher_export('encrypted_copy')");
  if (copied) copied = copy_header_pragmas(connection);
  const lib::Status detached = connection.exec("DETACH DATABASE encrypted_copy");
  if (!copied) return lib::fail("Couldn't encrypt: " + copied.error());
  if (!detached) return lib::fail("Couldn't encrypt: " + detached.error());
  return {};
}

lib::Status encrypt_file_in_place(const fs::path& path, const Key& key, const Unlock& unlock) {
  if (read_company_header(path).kind != HeaderRead::Kind::Plain)
    return lib::fail(path.string() + " isn't a plain company file.");
  const fs::path copy = encrypting_path(path);
  const fs::path plain = plain_path(path);
  remove_copy(copy);
  std::error_code ignored;
  fs::remove(plain, ignored);
  if (auto header = write_company_header(copy, unlock); !header) return header;
  reached("header written");
  if (auto built = build_copy(path, copy, key); !built) {
    remove_copy(copy);
    return built;
  }
  return swap_in(path, copy, plain);
}

void recover_conversion(const fs::path& path) {
  std::error_code ignored;
  const fs::path plain = plain_path(path);
  if (!fs::exists(fs::symlink_status(path, ignored)) && read_company_header(plain).kind == HeaderRead::Kind::Plain) {
    fs::rename(plain, path, ignored);
    flush_folder(path);
  }
  remove_copy(encrypting_path(path));
}

void remove_plain_leftover(const fs::path& path) {
  if (!read_company_header(path).has_header()) return;
  std::error_code ignored;
  fs::remove(plain_path(path), ignored);
}

void recover_conversions_in_folder(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().string();
    for (const std::string& ending : {std::string(".") + kEncryptingSuffix,
                                      std::string(".") + kEncryptingSuffix + "-journal",
                                      std::string(".") + kPlainSuffix}) {
      if (name.size() > ending.size() && name.ends_with(ending))
        files.emplace_back(name.substr(0, name.size() - ending.size()));
    }
  }
  for (const auto& file : files) {
    recover_conversion(file);
    remove_plain_leftover(file);
  }
}

void set_conversion_step_hook(ConversionStepHook hook) {
  std::lock_guard lock(hook_mutex);
  step_hook = std::move(hook);
}

}  // namespace cipher
