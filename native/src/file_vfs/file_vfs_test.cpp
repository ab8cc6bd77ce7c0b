/*
 * Drives the VFS with real files in temporary folders and checks each result from two sides: what
 * SQL reads through a connection, and what the raw bytes on disk say. A test of the shifted VFS
 * first writes a 4096-byte sample header, then lets SQLite build its database behind it, and later
 * compares the header byte for byte. That order matters, because the header writer replaces the
 * whole file. The encrypted tests use fixed keys; the plain ones use the same shift without a key,
 * so page bytes can be read directly. The snapshot tests start a snapshot under a read
 * transaction, change the live file, and compare a view's rows with a copy of the file taken
 * before the changes.
 */
#include "file_vfs/file_vfs.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "db/connection.hpp"
#include "db/sql.hpp"
#include "file_vfs/snapshot.hpp"
#include "testing/sql_checks.hpp"
#include "testing/temp_home.hpp"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using json = nlohmann::ordered_json;

// A file that can't be opened gives an empty vector, not an error, so callers see it as a failed
// comparison or an empty result.
Bytes read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates first, so whatever was in the file is gone: write a header before the database exists,
// not after.
void write_bytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A header that is easy to tell apart from anything SQLite writes.
Bytes sample_header() {
  const std::string first_line = "Wendrosil company file\n";
  Bytes header(file_vfs::kHeaderSize);
  // The values run from 1 to 251 and start again (index 250 gives 251, index 251 gives 1), so no
  // byte is zero. A hole of zeros can't pass for this header, and the period of 251 doesn't line
  // up with 4096, so a displaced header differs too.
  for (std::size_t i = 0; i < header.size(); ++i) header[i] = static_cast<std::uint8_t>(i % 251 + 1);
  std::copy(first_line.begin(), first_line.end(), header.begin());
  return header;
}

// Cuts to the shorter of the two sizes, so a file smaller than the header gives a shorter vector
// that compares unequal, with no read past the end.
Bytes head_of(const Bytes& bytes, std::size_t size) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(size, bytes.size())));
}

// Byte 0 is the seed itself, so different seeds give different keys. Seed 1 gives 1, 8, 15 and so
// on up to 218.
file_vfs::CompanyKey key_of(std::uint8_t seed) {
  file_vfs::CompanyKey key;
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(seed + i * 7);
  return key;
}

// Uses EXPECT because gtest's ASSERT macros return without a value and so work only in void
// functions.
db::Connection connect_ok(const db::ConnectOptions& options) {
  auto connection = db::connect(options);
  EXPECT_TRUE(connection.ok()) << connection.error();
  return std::move(connection).value();
}

db::ConnectOptions company_options(const fs::path& path, const file_vfs::CompanyKey& key) {
  auto options = file_vfs::keyed_connect_options(path, key);
  options.create_if_missing = true;
  options.pragma("foreign_keys", "ON").pragma("journal_mode", "DELETE");
  return options;
}

// Plain (unencrypted) but shifted: the same VFS without a key.
db::ConnectOptions shifted_plain_options(const fs::path& path) {
  // These options are built by hand, without the helpers that register the VFS, so it has to be
  // registered here before SQLite can find it by name.
  file_vfs::ensure_vfs_registered();
  db::ConnectOptions options;
  options.path = path;
  options.vfs = file_vfs::kVfsName;
  options.create_if_missing = true;
  return options;
}

using testing_support::exec_ok;

// A failed query comes back as a "failed: ..." string, so the caller's comparison fails as well
// and shows the SQL error.
json value_of(db::Connection& connection, const std::string& sql) {
  auto value = connection.query_value(sql);
  EXPECT_TRUE(value.ok()) << value.error();
  return value.ok() ? *value : json("failed: " + value.error());
}

// A failure gives a JSON null, which is not equal to an empty array. A check for "no rows"
// therefore can't pass because the query failed.
json rows_of(db::Connection& connection, const std::string& sql) {
  auto rows = db::select(connection, sql, json::array());
  EXPECT_TRUE(rows.ok()) << rows.error();
  return rows.ok() ? *rows : json();
}

// Fills a new company file: the header, then 5000 rows through the VFS.
void make_company_file(const fs::path& path, const file_vfs::CompanyKey& key) {
  // The header goes in before the first connection. With 4096 bytes on disk the database behind it
  // counts as 0 bytes long, which SQLite takes for a new, empty one.
  write_bytes(path, sample_header());
  // Closed when the function returns, so callers can read the file's bytes with no connection open
  // on it.
  db::Connection connection = connect_ok(company_options(path, key));
  exec_ok(connection, "CREATE TABLE entries (id INTEGER PRIMARY KEY, memo TEXT, cents INTEGER)");
  exec_ok(connection,
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
          "INSERT INTO entries (memo, cents) SELECT 'entry ' || i, i * 100 FROM n");
}

// A file of 4096 bytes fails, as it holds no page; 8192 passes, 10000 doesn't. The header is as
// long as a page, so the remainder can't show that it went missing: the tests compare the header
// separately.
bool is_header_plus_whole_pages(const fs::path& path) {
  const auto size = static_cast<std::int64_t>(fs::file_size(path));
  return size > file_vfs::kHeaderSize && (size - file_vfs::kHeaderSize) % 4096 == 0;
}

TEST(FileVfsEncrypted, HeaderSurvivesWritesAndVacuum) {
  const fs::path path = testing_support::make_temp_dir("vfs") / "Books.wendrosil";
  const auto key = key_of(1);
  make_company_file(path, key);
  EXPECT_EQ(head_of(read_bytes(path), file_vfs::kHeaderSize), sample_header());
  EXPECT_TRUE(is_header_plus_whole_pages(path));
  const auto size_before = fs::file_size(path);

  {
    // The block closes this connection before the file is read as bytes below.
    db::Connection connection = connect_ok(company_options(path, key));
    EXPECT_EQ(value_of(connection, "SELECT COUNT(*) FROM entries"), 5000);
    // Frees the pages of 4500 of the 5000 rows, so the VACUUM has much to cut off. The new length
    // has to be moved by 4096 like any other offset, or the cut would take the database's last
    // 4096 bytes with it.
    exec_ok(connection, "DELETE FROM entries WHERE id > 500");
    exec_ok(connection, "VACUUM");
    EXPECT_EQ(value_of(connection, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(rows_of(connection, "PRAGMA cipher_integrity_check"), json::array());
  }
  const Bytes file = read_bytes(path);
  EXPECT_EQ(head_of(file, file_vfs::kHeaderSize), sample_header());
  EXPECT_TRUE(is_header_plus_whole_pages(path));
  EXPECT_LT(fs::file_size(path), size_before);  // VACUUM truncated the shifted file
  // The database itself is encrypted: no plaintext signature at byte 4096.
  const std::string signature = "SQLite format 3";
  EXPECT_NE(std::string(file.begin() + file_vfs::kHeaderSize,
                        file.begin() + file_vfs::kHeaderSize + 15),
            signature);
  // Searches the whole file, so an unencrypted first page written at some other offset would be
  // found too.
  EXPECT_EQ(std::search(file.begin(), file.end(), signature.begin(), signature.end()), file.end());

  // Reading the sum after a reopen shows that the shortened file still decrypts. Ids 1 to 500
  // remain with id * 100 cents each: 125250 * 100 = 12525000.
  db::Connection reopened = connect_ok(company_options(path, key));
  EXPECT_EQ(value_of(reopened, "SELECT SUM(cents) FROM entries"), 500 * 501 / 2 * 100);
}

TEST(FileVfsEncrypted, OnlyTheRightKeyThroughTheVfsReadsIt) {
  const fs::path folder = testing_support::make_temp_dir("vfs");
  const fs::path path = folder / "Books.wendrosil";
  const auto key = key_of(1);
  make_company_file(path, key);
  const Bytes before = read_bytes(path);

  struct Case {
    const char* what;
    db::ConnectOptions options;
  };
  db::ConnectOptions default_vfs_right_key = company_options(path, key);
  // An empty name selects the default VFS, which reads from byte 0, so SQLCipher gets the company
  // header as page 1.
  default_vfs_right_key.vfs.clear();
  db::ConnectOptions no_key = company_options(path, key);
  no_key.pragmas.erase(no_key.pragmas.begin());
  const Case cases[] = {
      {"wrong key", company_options(path, key_of(2))},
      {"default VFS, right key", default_vfs_right_key},
      {"no key", no_key},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    db::ConnectOptions options = c.options;
    options.pragmas.erase(std::remove_if(options.pragmas.begin(), options.pragmas.end(),
                                         [](const auto& p) { return p.first != "key"; }),
                          options.pragmas.end());
    auto connection = db::connect(options);
    ASSERT_TRUE(connection.ok()) << connection.error();  // the key is only tried on reading
    auto count = connection->query_value("SELECT COUNT(*) FROM entries");
    ASSERT_FALSE(count.ok());
    // The three cases end alike because page 1 never turns into a valid database header: it is
    // decrypted wrongly, taken from the wrong place, or not decrypted at all.
    EXPECT_EQ(count.error(), "file is not a database");
  }
  EXPECT_EQ(read_bytes(path), before);  // failed readers changed nothing
}

TEST(FileVfsEncrypted, BytesAfterTheHeaderAreAnOrdinaryEncryptedDatabase) {
  const fs::path folder = testing_support::make_temp_dir("vfs");
  const fs::path path = folder / "Books.wendrosil";
  const auto key = key_of(3);
  make_company_file(path, key);
  const Bytes file = read_bytes(path);
  const fs::path bare = folder / "bare.db";
  // Drops the first 4096 bytes, so page 1 starts at byte 0 of the copy. Opening it without the
  // custom VFS shows that the shift changes where pages lie, not what is in them.
  write_bytes(bare, Bytes(file.begin() + file_vfs::kHeaderSize, file.end()));

  db::ConnectOptions options;
  options.path = bare;
  options.pragma("key", file_vfs::raw_key_pragma_value(key));
  db::Connection connection = connect_ok(options);
  EXPECT_EQ(value_of(connection, "SELECT COUNT(*) FROM entries"), 5000);
  EXPECT_EQ(rows_of(connection, "PRAGMA cipher_integrity_check"), json::array());
}

TEST(FileVfsEncrypted, ExportThroughTheUriWritesAShiftedCopy) {
  const fs::path folder = testing_support::make_temp_dir("vfs");
  const fs::path source = folder / "Books.wendrosil";
  make_company_file(source, key_of(1));
  // A name that needs every kind of escaping in a URI and in SQL.
  const fs::path target = folder / "copy 'one' ?#%&=ü.wendrosil";
  // The target needs its header before the ATTACH. Behind it the database counts as empty, so the
  // export can fill it.
  write_bytes(target, sample_header());
  const auto new_key = key_of(9);

  {
    db::Connection connection = connect_ok(company_options(source, key_of(1)));
    // The URI stands inside a single-quoted SQL string, and the apostrophes in the file name don't
    // end it because they are encoded as %27. The vfs parameter gives the attached file the same
    // shift, and KEY gives it a key of its own.
    const std::string attach = "ATTACH '" + file_vfs::company_file_uri(target, file_vfs::kVfsName) +
                               "' AS copy KEY " + file_vfs::raw_key_pragma_value(new_key);
    exec_ok(connection, attach);
    exec_ok(connection, "SELECT sqlcipher_export('copy')");
    // Closes the attached file before its bytes are compared.
    exec_ok(connection, "DETACH copy");
  }
  EXPECT_EQ(head_of(read_bytes(target), file_vfs::kHeaderSize), sample_header());
  EXPECT_TRUE(is_header_plus_whole_pages(target));

  // Opens with the new key alone, so the export must have encrypted the copy with that key and not
  // the source's.
  db::Connection copy = connect_ok(company_options(target, new_key));
  EXPECT_EQ(value_of(copy, "SELECT COUNT(*) FROM entries"), 5000);
  EXPECT_EQ(rows_of(copy, "PRAGMA cipher_integrity_check"), json::array());
}

TEST(FileVfsAttach, PlainFileThroughTheDefaultVfsIsReadFromByteZero) {
  const fs::path folder = testing_support::make_temp_dir("vfs");
  const fs::path company = folder / "Books.wendrosil";
  make_company_file(company, key_of(1));
  const fs::path plain = folder / "plain books.db";
  {
    // No VFS is named, so this database starts at byte 0 and has no header.
    db::ConnectOptions options;
    options.path = plain;
    options.create_if_missing = true;
    db::Connection connection = connect_ok(options);
    exec_ok(connection, "CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('plain')");
  }

  // One connection then works with two layouts: the main file shifted by 4096 bytes, the attached
  // one not. Read with the shift, the plain file's first page would be looked for at byte 4096.
  db::Connection connection = connect_ok(company_options(company, key_of(1)));
  // KEY '' attaches without encryption (otherwise the main key would apply).
  exec_ok(connection, "ATTACH '" + file_vfs::company_file_uri(plain, file_vfs::vfs_name()) +
                          "' AS plain KEY ''");
  EXPECT_EQ(value_of(connection, "SELECT text FROM plain.notes"), "plain");
}

TEST(FileVfsPlain, HeaderOnlyFileIsAnEmptyDatabase) {
  const fs::path path = testing_support::make_temp_dir("vfs") / "empty.wendrosil";
  write_bytes(path, sample_header());
  db::Connection connection = connect_ok(shifted_plain_options(path));
  // The reported size is 4096 - 4096 = 0, so SQLite sees an empty database and not a damaged one.
  EXPECT_EQ(value_of(connection, "SELECT COUNT(*) FROM sqlite_master"), 0);
  exec_ok(connection, "CREATE TABLE t (x); INSERT INTO t VALUES (1)");
  // SQLite counts the pages of the database alone. With 2 pages of 4096 bytes, say, the file on
  // disk must be 4096 + 8192 = 12288 bytes long.
  const auto pages = value_of(connection, "PRAGMA page_count").get<std::int64_t>();
  const auto page_size = value_of(connection, "PRAGMA page_size").get<std::int64_t>();
  EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(path)),
            file_vfs::kHeaderSize + pages * page_size);
  const Bytes file = read_bytes(path);
  EXPECT_EQ(head_of(file, file_vfs::kHeaderSize), sample_header());
  // Unencrypted, the database's own signature sits right after the header.
  EXPECT_EQ(std::string(file.begin() + file_vfs::kHeaderSize,
                        file.begin() + file_vfs::kHeaderSize + 16),
            std::string("SQLite format 3\0", 16));
}

TEST(FileVfsPlain, RollbackJournalIsNotShifted) {
  const fs::path path = testing_support::make_temp_dir("vfs") / "journal.wendrosil";
  write_bytes(path, sample_header());
  db::Connection connection = connect_ok(shifted_plain_options(path));
  // PERSIST keeps the journal file after the commit so it can be looked at.
  EXPECT_EQ(value_of(connection, "PRAGMA journal_mode = PERSIST"), "persist");
  exec_ok(connection, "CREATE TABLE t (x); INSERT INTO t VALUES (randomblob(3000))");
  // Changes a row that is already committed, so the old content of its pages has to go into the
  // journal first.
  exec_ok(connection, "UPDATE t SET x = randomblob(3000)");
  const Bytes journal = read_bytes(fs::path(path.string() + "-journal"));
  ASSERT_FALSE(journal.empty());
  // Shifted, the journal would begin with a 4096-byte hole of zeros.
  const Bytes first_part = head_of(journal, file_vfs::kHeaderSize);
  EXPECT_NE(std::count(first_part.begin(), first_part.end(), 0),
            static_cast<std::ptrdiff_t>(first_part.size()));
}

TEST(FileVfsPlain, NoMemoryMappingAndNoWriteAheadLog) {
  const fs::path path = testing_support::make_temp_dir("vfs") / "mmap.wendrosil";
  write_bytes(path, sample_header());
  db::Connection connection = connect_ok(shifted_plain_options(path));
  exec_ok(connection, "CREATE TABLE t (x); INSERT INTO t VALUES (42)");
  // The VFS answers the mmap control as unknown, so the pragma reports nothing.
  EXPECT_EQ(rows_of(connection, "PRAGMA mmap_size = 268435456"), json::array());
  // SQLite answers with the mode now in force and raises no error, so "delete" means that the
  // switch to WAL was refused.
  EXPECT_EQ(value_of(connection, "PRAGMA journal_mode = WAL"), "delete");
  EXPECT_EQ(value_of(connection, "SELECT x FROM t"), 42);
  EXPECT_EQ(head_of(read_bytes(path), file_vfs::kHeaderSize), sample_header());
}

TEST(FileVfsPlain, SizeHintCountsFromTheDatabaseStart) {
  const fs::path path = testing_support::make_temp_dir("vfs") / "hint.wendrosil";
  write_bytes(path, sample_header());
  db::Connection connection = connect_ok(shifted_plain_options(path));
  exec_ok(connection, "CREATE TABLE t (x)");
  // The default VFS only acts on size hints when a chunk size is set.
  int chunk = 4096;
  ASSERT_EQ(sqlite3_file_control(connection.handle(), "main", SQLITE_FCNTL_CHUNK_SIZE, &chunk),
            SQLITE_OK);
  // The hint is a database size: 65536 bytes. The default VFS has to be given 65536 + 4096 =
  // 69632, or the file would end one page short. With a chunk of 4096 that number isn't rounded up
  // further.
  sqlite3_int64 hint = 16 * 4096;
  ASSERT_EQ(sqlite3_file_control(connection.handle(), "main", SQLITE_FCNTL_SIZE_HINT, &hint),
            SQLITE_OK);
  EXPECT_EQ(hint, 16 * 4096);  // the caller's value is put back
  EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(path)), file_vfs::kHeaderSize + 16 * 4096);
  EXPECT_EQ(head_of(read_bytes(path), file_vfs::kHeaderSize), sample_header());
}

TEST(FileVfsRegistration, WrapsTheDefaultVfsWithoutReplacingIt) {
  const std::string wrapped = file_vfs::vfs_name();
  sqlite3_vfs* registered = sqlite3_vfs_find(file_vfs::kVfsName);
  ASSERT_NE(registered, nullptr);
  // Version 2 of sqlite3_vfs includes xCurrentTimeInt64; the system call methods belong to version
  // 3.
  EXPECT_EQ(registered->iVersion, 2);
  EXPECT_NE(wrapped, file_vfs::kVfsName);
  // A null name asks SQLite for its default VFS, which must still be the wrapped one.
  EXPECT_EQ(wrapped, sqlite3_vfs_find(nullptr)->zName);
  file_vfs::ensure_vfs_registered();  // again: still one registration, same default
  // The same pointer means that the second call didn't put another VFS object under the name.
  EXPECT_EQ(sqlite3_vfs_find(file_vfs::kVfsName), registered);
  EXPECT_EQ(file_vfs::vfs_name(), wrapped);
}

TEST(FileVfsUri, PercentEncodesEverythingButUnreservedBytes) {
  struct Case {
    std::string path;
    std::string uri;
  };
  const Case cases[] = {
      {"/home/ann/Books.wendrosil", "file:/home/ann/Books.wendrosil?vfs=wendrosil"},
      {"/a b/c", "file:/a%20b/c?vfs=wendrosil"},
      {"/x/it's?#%&=+;", "file:/x/it%27s%3F%23%25%26%3D%2B%3B?vfs=wendrosil"},
      {"/Grünwald/€", "file:/Gr%C3%BCnwald/%E2%82%AC?vfs=wendrosil"},
      {"AZaz09-._~/", "file:AZaz09-._~/?vfs=wendrosil"},
      {"C:\\books", "file:C%3A%5Cbooks?vfs=wendrosil"},
  };
  // Encoding goes byte by byte over UTF-8, so ü becomes %C3%BC and € becomes %E2%82%AC. Slashes
  // stay as they are. Left bare, "?" or "#" would end the path in a URI and "%" would start an
  // escape.
  for (const Case& c : cases)
    EXPECT_EQ(file_vfs::company_file_uri(c.path, file_vfs::kVfsName), c.uri) << c.path;
  // The VFS parameter follows the second argument and isn't fixed to the program's own name.
  EXPECT_EQ(file_vfs::company_file_uri("/b", "unix"), "file:/b?vfs=unix");
}

TEST(FileVfsKey, RawKeyPragmaIsLowerCaseHex) {
  file_vfs::CompanyKey key;
  // The bytes start at 0x0a, which shows that a leading zero is kept, and reach 0xfa at index 30.
  // Index 31 gives 258, which wraps to 0x02. The digits a to f all occur, so upper case would be
  // noticed.
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i * 8 + 0x0A);
  EXPECT_EQ(file_vfs::raw_key_pragma_value(key),
            "\"x'0a121a222a323a424a525a626a727a828a929aa2aab2bac2cad2dae2eaf2fa02'\"");
  const auto options = file_vfs::keyed_connect_options("/b.wendrosil", key);
  EXPECT_EQ(options.vfs, "wendrosil");
  // Stops the test here if the list is empty, as front() must not be called on it.
  ASSERT_FALSE(options.pragmas.empty());
  EXPECT_EQ(options.pragmas.front().first, "key");
}

// A snapshot: a view of the file reads it as it stood when the snapshot
// started, whatever the writes after it change, before or after the view has
// read there, while those writes commit without waiting for the view.
struct SnapshotFile {
  fs::path path;
  // Opens the live file for writing. The tests copy these options and change read_only, path or
  // vfs to get their other connections.
  db::ConnectOptions options;
};

SnapshotFile snapshot_file(bool encrypted) {
  const fs::path path = testing_support::make_temp_dir("vfs-snapshot") / "Books.wendrosil";
  db::ConnectOptions options = encrypted ? company_options(path, key_of(9)) : file_vfs::plain_connect_options(path);
  options.create_if_missing = true;
  // With synchronous off SQLite doesn't wait for the disk, which matters only after a crash of the
  // system or a power cut.
  options.pragma("journal_mode", "DELETE").pragma("synchronous", "OFF");
  // A save that had to wait for a reader would fail soon.
  options.busy_timeout = std::chrono::milliseconds(200);
  // The plain VFS moves nothing, so a header in a plain file would be read as page 1.
  if (encrypted) write_bytes(path, sample_header());
  db::Connection connection = connect_ok(options);
  // About 3 MB of rows.
  exec_ok(connection, "CREATE TABLE t (id INTEGER PRIMARY KEY, v BLOB)");
  // Random values make the rows differ from one another, so a page from the wrong state or place
  // shows up in the digest.
  exec_ok(connection,
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
          "INSERT INTO t (v) SELECT randomblob(1000) FROM n");
  return {path, options};
}

// Changes to pages all over the file, growth past its end, and a VACUUM that
// rewrites the file and truncates it.
void change_everything(db::Connection& writer) {
  // Hits 428 of the 3000 rows, spread over the whole table, and overwrites values in place with
  // the same length.
  exec_ok(writer, "UPDATE t SET v = zeroblob(1000) WHERE id % 7 = 0");
  exec_ok(writer,
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
          "INSERT INTO t (v) SELECT randomblob(1000) FROM n");
  // Rows 1 to 1000 remain, so the VACUUM can shrink the file to about a third.
  exec_ok(writer, "DELETE FROM t WHERE id > 1000");
  exec_ok(writer, "VACUUM");
}

// Every row's id and the start of its value, in order.
std::string rows_digest(db::Connection& connection) {
  auto statement = connection.prepare("SELECT id, hex(substr(v, 1, 6)) FROM t ORDER BY id");
  EXPECT_TRUE(statement) << statement.error();
  std::string digest;
  // Any result other than a row ends the loop, errors included. A read that breaks off gives a
  // shorter digest, which then fails the comparison.
  while (statement && sqlite3_step(statement->handle()) == SQLITE_ROW)
    digest += std::to_string(sqlite3_column_int64(statement->handle(), 0)) + ":" +
              reinterpret_cast<const char*>(sqlite3_column_text(statement->handle(), 1)) + " ";
  return digest;
}

TEST(FileVfsSnapshot, AViewReadsTheFileAsItStoodWhileWritesGoOn) {
  struct Case {
    const char* name;
    bool encrypted;
    int rows_read_first;  // by the view, before the writes (-1: the view opens after them)
  };
  const Case cases[] = {
      {"plain, the view opened after the writes", false, -1},
      {"plain, the view half way through its rows", false, 1500},
      {"encrypted, the view opened after the writes", true, -1},
      {"encrypted, the view half way through its rows", true, 1500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SnapshotFile file = snapshot_file(c.encrypted);
    const fs::path folder = file.path.parent_path();
    const fs::path store = folder / "store";

    db::ConnectOptions read_only = file.options;
    read_only.read_only = true;
    // Declared outside the block because the snapshot has to outlive the connection it is started
    // from.
    std::unique_ptr<file_vfs::Snapshot> snapshot;
    {
      db::Connection reader = connect_ok(read_only);
      exec_ok(reader, "BEGIN");
      // BEGIN alone takes no lock; this first read does. It keeps writers from committing while
      // the snapshot starts.
      value_of(reader, "SELECT COUNT(*) FROM t");
      auto started = file_vfs::Snapshot::start(reader.handle(), store, 4096);
      ASSERT_TRUE(started) << started.error();
      // The reader closes at the end of this block and gives up its lock. Left open, it would make
      // the writer's commits fail after the 200 ms busy timeout.
      snapshot = std::move(*started);
    }
    // The file as it stood, for comparing.
    const fs::path as_it_stood = folder / "as it stood";
    // Nothing has been written since the snapshot started, so this copy holds the state that the
    // view must show.
    write_bytes(as_it_stood, read_bytes(file.path));
    db::ConnectOptions stood_options = read_only;
    stood_options.path = as_it_stood;
    db::Connection stood = connect_ok(stood_options);
    const std::string expected = rows_digest(stood);

    db::ConnectOptions view_options = read_only;
    // The path stays that of the live file; the VFS name alone turns a connection into a view.
    view_options.vfs = snapshot->view_vfs();
    db::Connection writer = connect_ok(file.options);
    std::string seen;
    if (c.rows_read_first < 0) {
      change_everything(writer);
      // By now the live file has been rewritten and shortened, so the view must still find the old
      // pages and the old length.
      db::Connection view = connect_ok(view_options);
      seen = rows_digest(view);
    } else {
      db::Connection view = connect_ok(view_options);
      // The same query as in rows_digest, stepped by hand so that it can stop half way.
      auto statement = view.prepare("SELECT id, hex(substr(v, 1, 6)) FROM t ORDER BY id");
      ASSERT_TRUE(statement) << statement.error();
      auto next_row = [&] {
        if (sqlite3_step(statement->handle()) != SQLITE_ROW) return false;
        seen += std::to_string(sqlite3_column_int64(statement->handle(), 0)) + ":" +
                reinterpret_cast<const char*>(sqlite3_column_text(statement->handle(), 1)) + " ";
        return true;
      };
      for (int i = 0; i < c.rows_read_first; ++i) ASSERT_TRUE(next_row());
      change_everything(writer);  // while the view's read is open
      // Reads the other 1500 rows after the writes, so pages from before and after them have to
      // fit together.
      while (next_row()) {
      }
    }
    // The writer sees the new state at the same time: the 1000 rows left by the DELETE.
    EXPECT_EQ(value_of(writer, "SELECT COUNT(*) FROM t"), 1000);
    EXPECT_LT(fs::file_size(file.path), fs::file_size(as_it_stood)) << "the VACUUM didn't shrink the file";
    EXPECT_GT(snapshot->kept_bytes(), 0);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two digests of about 50 KB each.
    EXPECT_TRUE(seen == expected) << "the view didn't read the file as it stood";

    // A compacted copy made through the view, as the daily backup makes one.
    const fs::path compacted = folder / "compacted";
    // VACUUM INTO refuses a target that already has content. Behind the header the database size
    // is 0, so this file is accepted.
    if (c.encrypted) write_bytes(compacted, sample_header());
    {
      db::Connection view = connect_ok(view_options);
      exec_ok(view, "VACUUM INTO '" + compacted.string() + "'");
    }
    db::ConnectOptions compacted_options = read_only;
    // Read through the ordinary VFS and not the view's, so the copy must be complete without the
    // snapshot.
    compacted_options.path = compacted;
    db::Connection opened = connect_ok(compacted_options);
    EXPECT_EQ(value_of(opened, "PRAGMA integrity_check"), "ok");
    // Compares rows and not bytes, because compacting lays the pages out anew.
    EXPECT_TRUE(rows_digest(opened) == expected);
  }
}

// A connection through SQLite's own VFS would let writes pass unseen.
TEST(FileVfsSnapshot, RefusesAConnectionThatIsntThroughTheProgramsVfs) {
  // A plain file, because the default VFS can read it as it is: the reader works normally and the
  // refusal comes from the snapshot's start.
  const SnapshotFile file = snapshot_file(false);
  db::ConnectOptions bare = file.options;
  bare.vfs.clear();
  db::Connection reader = connect_ok(bare);
  exec_ok(reader, "BEGIN");
  // Opens the same kind of read transaction as in the successful case, so the VFS is the
  // difference being tested.
  value_of(reader, "SELECT COUNT(*) FROM t");
  auto snapshot = file_vfs::Snapshot::start(reader.handle(), file.path.parent_path() / "store", 4096);
  ASSERT_FALSE(snapshot);
  EXPECT_EQ(snapshot.error(), "The company file isn't open through the program's own file layer.");
}

}  // namespace
