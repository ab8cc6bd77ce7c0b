/*
 * Reads, replaces, locates and copies files, reporting failures as return values. An atomic write
 * fills a temporary file through write_all, syncs it, and only then renames it over the target.
 * The folder is synced last.
 */
#include "lib/files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

namespace lib {

std::optional<std::string> read_text_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  // An empty file sets the fail state on buffer, not on in, so it is answered as empty text rather
  // than none.
  if (in.bad()) return std::nullopt;
  return buffer.str();
}

namespace {

std::string temporary_name_beside(const std::filesystem::path& path) {
  std::random_device random;
  return path.string() + ".tmp-" + std::to_string(random()) + std::to_string(getpid());
}

}  // namespace

Status write_all(int fd, std::string_view contents) {
  size_t done = 0;
  while (done < contents.size()) {
    ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
    if (n < 0) {
      // A signal arrived before anything was written; done is unchanged, so the same bytes are
      // tried again.
      if (errno == EINTR) continue;
      return fail(std::strerror(errno));
    }
    done += static_cast<size_t>(n);
  }
  return {};
}

Status write_file_atomically(const std::filesystem::path& path, std::string_view contents, unsigned mode) {
  std::string temporary = temporary_name_beside(path);
  // O_EXCL makes the open fail if the name already exists, so another file is never overwritten.
  // Being in the same folder lets rename replace the target in one step.
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return fail("Couldn't write " + path.string() + ": " + std::strerror(errno));
  Status written = write_all(fd, contents);
  // The contents must reach the disk before the rename, or a power cut could leave the new name on
  // incomplete data.
  if (written && ::fsync(fd) != 0) written = fail(std::strerror(errno));
  ::close(fd);
  if (written && ::rename(temporary.c_str(), path.c_str()) != 0) written = fail(std::strerror(errno));
  if (!written) {
    ::unlink(temporary.c_str());
    return fail("Couldn't write " + path.string() + ": " + written.error());
  }
  // Sync the folder so the rename itself survives a power cut.
  int dir = ::open(path.parent_path().empty() ? "." : path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The new content is already in place here, so a folder that can't be opened or synced doesn't
  // turn the write into a failure.
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

bool entry_exists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found && !error;
}

bool is_inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  std::error_code error;
  auto real_path = std::filesystem::canonical(path, error);
  if (error) return false;
  auto real_folder = std::filesystem::canonical(folder, error);
  if (error) return false;
  auto p = real_path.begin();
  // Whole components are compared, so "/data/books2" is not inside "/data/books". A folder counts
  // as inside itself.
  for (auto f = real_folder.begin(); f != real_folder.end(); ++f, ++p) {
    if (p == real_path.end() || *p != *f) return false;
  }
  return true;
}

Status copy_folder(const std::filesystem::path& source, const std::filesystem::path& target) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::create_directories(target, error);
  if (error) return fail(error.message());
  fs::directory_iterator entries(source, error);
  if (error) return fail(error.message());
  for (auto it = entries; it != fs::directory_iterator(); it.increment(error)) {
    if (error) return fail(error.message());
    const fs::path to = target / it->path().filename();
    // A folder by the listing's own type; a link to a folder is not followed.
    const auto type = it->symlink_status(error).type();
    if (error) return fail(error.message());
    if (type == fs::file_type::directory) {
      if (auto copied = copy_folder(it->path(), to); !copied) return copied;
      continue;
    }
    fs::copy_file(it->path(), to, fs::copy_options::overwrite_existing, error);
    if (error) return fail(error.message());
  }
  // A failed increment turns the iterator into the end iterator, which leaves the loop before the
  // check in its body; this one catches that error.
  if (error) return fail(error.message());
  return {};
}

}  // namespace lib
