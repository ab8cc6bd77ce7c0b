// Snapshots of shared companies: large, opaque uploads, written and read in
// pieces. With SQLite they are files in the data folder's snapshots/ (one
// server process reaches them); with PostgreSQL they are rows of 1 MiB
// chunks, so every process serves every company's snapshot.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "security/encoding.hpp"
#include "store/store.hpp"

namespace store {

namespace {

// The reader finds a chunk by dividing the offset by this, so another size would misread the
// chunks already stored.
constexpr std::size_t kChunkBytes = 1024 * 1024;
// A replaced snapshot stays this long, so a download that started before
// the replacement reads to its end (a download may take 600 seconds).
constexpr std::int64_t kReplacedKeptMs = 15 * 60 * 1000;
// An upload not finished within this is taken as abandoned.
constexpr std::int64_t kUnfinishedKeptMs = 60 * 60 * 1000;

// Reads errno, so it must run before any other call that may change it.
std::string system_error(const std::string& what) { return what + ": " + std::strerror(errno); }

// Writes everything or throws.
void write_all(int fd, const char* data, std::size_t size) {
  // One write may take fewer bytes than asked, so the loop goes on from where the last one
  // stopped.
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as a failure too, as repeating it might never end.
    if (written <= 0) throw StoreError(system_error("couldn't write a snapshot"));
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

}  // namespace

// --- Writing ------------------------------------------------------------------

class FileSnapshotWriter final : public SnapshotWriter {
 public:
  // Bytes go to the .part name and only finish() renames it, so the .snapshot name never holds a
  // half-written upload.
  FileSnapshotWriter(Store& store, std::int64_t id) : store_(store), id_(id) {
    fd_ = ::open(store_.snapshot_file(id_, true).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      // Built before abandon(), whose own calls may change errno.
      const std::string error = system_error("couldn't make a snapshot file");
      // A constructor that throws gets no destructor call, so the row begin_snapshot made is
      // removed here.
      abandon();
      throw StoreError(error);
    }
  }
  ~FileSnapshotWriter() override {
    if (!finished_) abandon();
  }
  void write(const char* data, std::size_t size) override {
    write_all(fd_, data, size);
    size_ += static_cast<std::int64_t>(size);
  }
  bool finish(std::int64_t now) override {
    // On disk before the row says it is there.
    if (::fsync(fd_) != 0 || ::close(fd_) != 0) {
      fd_ = -1;
      throw StoreError(system_error("couldn't write a snapshot"));
    }
    // Already closed: -1 keeps abandon() from closing the number again, which may belong to
    // another file by then.
    fd_ = -1;
    std::error_code error;
    // Renamed before keep_snapshot marks the row complete, so a reader that finds the row also
    // finds the file. A failure here leaves finished_ false, and the destructor then removes the
    // row and the .part file.
    std::filesystem::rename(store_.snapshot_file(id_, true), store_.snapshot_file(id_, false), error);
    if (error) throw StoreError("couldn't keep a snapshot: " + error.message());
    // Set before the call below, which removes a refused upload itself. If it throws, the
    // destructor must not remove a snapshot that may already be committed; a row still incomplete
    // falls to the clean-up by age.
    finished_ = true;
    return store_.keep_snapshot(id_, size_, now);
  }

 private:
  // Runs in the destructor too, where an exception that got out would end the process.
  void abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    try {
      store_.remove_snapshots("id = $1", {id_});
    } catch (const std::exception&) {
      // Left for the clean-up of abandoned uploads.
    }
  }

  Store& store_;
  std::int64_t id_;
  int fd_ = -1;
  std::int64_t size_ = 0;
  bool finished_ = false;
};

// Gathers the upload into chunks of exactly kChunkBytes, of which only the last may be shorter.
// ChunkSnapshotReader's arithmetic rests on that.
class ChunkSnapshotWriter final : public SnapshotWriter {
 public:
  ChunkSnapshotWriter(Store& store, std::int64_t id) : store_(store), id_(id) { buffer_.reserve(kChunkBytes); }
  ~ChunkSnapshotWriter() override {
    if (finished_) return;
    try {
      store_.remove_snapshots("id = $1", {id_});
    } catch (const std::exception&) {
      // Left for the clean-up of abandoned uploads.
    }
  }
  void write(const char* data, std::size_t size) override {
    while (size > 0) {
      // With 900,000 bytes buffered and 300,000 coming in, 148,576 fill the chunk, which is
      // flushed, and the other 151,424 start the next.
      const std::size_t taken = std::min(size, kChunkBytes - buffer_.size());
      buffer_.insert(buffer_.end(), data, data + taken);
      data += taken;
      size -= taken;
      // Flushed as soon as it is full, so there is room for at least one byte at the top of the
      // loop.
      if (buffer_.size() == kChunkBytes) flush();
    }
  }
  bool finish(std::int64_t now) override {
    // The short last chunk. An upload of no bytes, or of whole chunks only, has nothing left here.
    if (!buffer_.empty()) flush();
    finished_ = true;
    return store_.keep_snapshot(id_, size_, now);
  }

 private:
  void flush() {
    // Taken for each chunk, so a slow upload holds no connection between two of them. Chunks
    // stored so far stay unseen, because latest_snapshot finds complete rows only.
    auto connection = store_.pool_.acquire();
    connection->execute(
        "INSERT INTO sync_snapshot_chunks (snapshot_id, number, data) VALUES ($1, $2, decode($3, 'base64'))",
        {id_, chunks_, security::to_base64(buffer_)});
    // Counted after the insert, so a chunk that failed adds nothing to the number or the size.
    ++chunks_;
    size_ += static_cast<std::int64_t>(buffer_.size());
    buffer_.clear();
  }

  Store& store_;
  std::int64_t id_;
  security::Bytes buffer_;
  std::int64_t chunks_ = 0;
  std::int64_t size_ = 0;
  bool finished_ = false;
};

// The row comes first because its id names the file or marks the chunks. Destroying the writer
// without finish() takes the row away again.
std::unique_ptr<SnapshotWriter> Store::begin_snapshot(std::int64_t company_id, std::int64_t seq, std::int64_t device,
                                                      std::int64_t now) {
  std::int64_t id;
  {
    // Given back at the end of this block: the file writer's constructor may need a connection
    // itself, to remove the row.
    auto connection = pool_.acquire();
    id = connection
             ->query("INSERT INTO sync_snapshots (company_id, seq, device, created_at) VALUES ($1, $2, $3, $4) "
                     "RETURNING id",
                     {company_id, seq, device, now})
             .at(0)
             .integer(0);
  }
  if (snapshot_folder_) {
    std::error_code error;
    // The error isn't looked at: if the folder can't be made, opening the file in it fails and
    // throws.
    std::filesystem::create_directories(*snapshot_folder_, error);
    return std::make_unique<FileSnapshotWriter>(*this, id);
  }
  return std::make_unique<ChunkSnapshotWriter>(*this, id);
}

// Makes a finished upload the company's current snapshot, or removes it and returns false.
bool Store::keep_snapshot(std::int64_t id, std::int64_t size, std::int64_t now) {
  bool kept;
  {
    auto connection = pool_.acquire();
    kept = in_transaction(*connection, [&] {
      auto mine = connection->query("SELECT company_id, seq FROM sync_snapshots WHERE id = $1", {id});
      // The row can be gone when the upload took so long that the clean-up removed it.
      if (mine.empty()) return false;
      const std::int64_t company_id = mine.front().integer(0);
      const std::int64_t seq = mine.front().integer(1);
      // MAX over no rows still gives one row, holding a null, so a company's first snapshot
      // passes. With 40 kept, an upload at 39 is refused and another at 40 replaces it.
      auto newest = connection->query(
          "SELECT MAX(seq) FROM sync_snapshots WHERE company_id = $1 AND complete = 1 AND replaced_at IS NULL",
          {company_id});
      // An upload of older changes than the kept snapshot's adds nothing.
      if (!newest.front().is_null(0) && newest.front().integer(0) > seq) return false;
      // Must come before the new row is marked complete, or this update would match that row as
      // well.
      connection->execute(
          "UPDATE sync_snapshots SET replaced_at = $2 WHERE company_id = $1 AND complete = 1 AND replaced_at IS NULL",
          {company_id, now});
      connection->execute("UPDATE sync_snapshots SET complete = 1, size = $2 WHERE id = $1", {id, size});
      return true;
    });
  }
  // After the block above, since remove_snapshots takes a connection and a transaction of its own.
  if (!kept) remove_snapshots("id = $1", {id});
  forget_old_snapshots(now);
  return kept;
}

// --- Reading ------------------------------------------------------------------

std::optional<SnapshotInfo> Store::latest_snapshot(std::int64_t company_id) {
  auto connection = pool_.acquire();
  auto found = connection->query(
      "SELECT id, seq, size FROM sync_snapshots WHERE company_id = $1 AND complete = 1 AND replaced_at IS NULL "
      "ORDER BY seq DESC, id DESC LIMIT 1",
      {company_id});
  if (found.empty()) return std::nullopt;
  return SnapshotInfo{found.front().integer(0), found.front().integer(1), found.front().integer(2)};
}

namespace {

class FileSnapshotReader final : public SnapshotReader {
 public:
  explicit FileSnapshotReader(const std::filesystem::path& path) {
    // Opened now: a newer snapshot may replace (and remove) the file while
    // this download goes on, and the open file stays readable.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw StoreError(system_error("couldn't open a snapshot"));
  }
  ~FileSnapshotReader() override { ::close(fd_); }
  std::size_t read(std::int64_t offset, char* out, std::size_t size) override {
    for (;;) {
      // Returns 0 at the end of the file, and may return less than asked, so the caller moves the
      // offset by what it got.
      const ssize_t got = ::pread(fd_, out, size, offset);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw StoreError(system_error("couldn't read a snapshot"));
      return static_cast<std::size_t>(got);
    }
  }

 private:
  int fd_ = -1;
};

}  // namespace

// Keeps the last chunk it loaded, so small reads going forward cost one query a chunk.
class ChunkSnapshotReader final : public SnapshotReader {
 public:
  ChunkSnapshotReader(Store& store, std::int64_t id) : store_(store), id_(id) {}
  std::size_t read(std::int64_t offset, char* out, std::size_t size) override {
    // Offset 2,097,252 is chunk 2, at byte 100 within it.
    const std::int64_t number = offset / static_cast<std::int64_t>(kChunkBytes);
    if (number != loaded_) load(number);
    const std::size_t within = static_cast<std::size_t>(offset % static_cast<std::int64_t>(kChunkBytes));
    // Past the end of a short last chunk, or in a chunk with no row: no bytes.
    if (within >= chunk_.size()) return 0;
    // A read stops at the chunk's end; the next call, with the offset moved on, loads the
    // following one.
    const std::size_t taken = std::min(size, chunk_.size() - within);
    std::memcpy(out, chunk_.data() + within, taken);
    return taken;
  }

 private:
  void load(std::int64_t number) {
    auto connection = store_.pool_.acquire();
    // PostgreSQL breaks base64 into lines; translate takes the line breaks out before decoding.
    auto found = connection->query(
        "SELECT translate(encode(data, 'base64'), E'\\n', '') FROM sync_snapshot_chunks "
        "WHERE snapshot_id = $1 AND number = $2",
        {id_, number});
    chunk_.clear();
    // Noted even when there is no such chunk, so asking again past the end makes no new query.
    loaded_ = number;
    if (found.empty()) return;
    auto bytes = security::from_base64(found.front().text(0));
    if (!bytes) throw StoreError("a snapshot chunk came back damaged");
    chunk_ = std::move(*bytes);
  }

  Store& store_;
  std::int64_t id_;
  // No chunk has this number, so the first read always loads.
  std::int64_t loaded_ = -1;
  security::Bytes chunk_;
};

// Must choose by the same test as begin_snapshot, or it would look where nothing was written.
std::unique_ptr<SnapshotReader> Store::open_snapshot(const SnapshotInfo& snapshot) {
  if (snapshot_folder_) return std::make_unique<FileSnapshotReader>(snapshot_file(snapshot.id, false));
  return std::make_unique<ChunkSnapshotReader>(*this, snapshot.id);
}

// --- Clearing ------------------------------------------------------------------

std::filesystem::path Store::snapshot_file(std::int64_t id, bool partial) const {
  // Needs a snapshot folder: callers check snapshot_folder_ first.
  return *snapshot_folder_ / (std::to_string(id) + (partial ? ".part" : ".snapshot"));
}

// `where` becomes part of the SQL, so callers pass fixed text and put the values in `params`.
void Store::remove_snapshots(const std::string& where, const Params& params) {
  std::vector<std::int64_t> ids;
  {
    auto connection = pool_.acquire();
    in_transaction(*connection, [&] {
      for (const Row& row : connection->query("SELECT id FROM sync_snapshots WHERE " + where, params))
        ids.push_back(row.integer(0));
      for (std::int64_t id : ids) {
        // Named as well as cascaded: a connection without foreign keys on
        // leaves no chunk behind either.
        connection->execute("DELETE FROM sync_snapshot_chunks WHERE snapshot_id = $1", {id});
        connection->execute("DELETE FROM sync_snapshots WHERE id = $1", {id});
      }
    });
  }
  // Files go after the transaction, so a delete that was rolled back doesn't leave rows without
  // their files.
  if (!snapshot_folder_) return;
  for (std::int64_t id : ids) {
    std::error_code ignored;
    // Both names are tried, as an upload may have stopped before or after its rename; a missing
    // file is no error.
    std::filesystem::remove(snapshot_file(id, true), ignored);
    std::filesystem::remove(snapshot_file(id, false), ignored);
  }
}

// At 10,000,000 ms this removes snapshots replaced before 9,100,000 and unfinished uploads begun
// before 6,400,000.
void Store::forget_old_snapshots(std::int64_t now) {
  remove_snapshots("(replaced_at IS NOT NULL AND replaced_at < $1) OR (complete = 0 AND created_at < $2)",
                   {now - kReplacedKeptMs, now - kUnfinishedKeptMs});
}

}  // namespace store
