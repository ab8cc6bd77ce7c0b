// The program's own file calls outside SQLite, seen by the fault layer
// (testing/fault_vfs.hpp): linked into a test program, these definitions stand
// in front of the C library's write, fsync, rename, renameat2 and link, so the
// copies, renames and JSON files of restores, moves and copies can fail the
// way SQLite's files do. They pass every call straight on unless the layer is
// watching and the file lies in the test's world.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "testing/fault_vfs.hpp"

namespace {

namespace faults = testing_support::faults;

template <class Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// The path of an open regular file, or empty.
std::string path_of(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return {};
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[4096];
  const ssize_t length = ::readlink(link, target, sizeof target - 1);
  if (length <= 0) return {};
  return std::string(target, static_cast<std::size_t>(length));
}

std::string absolute(const char* path) {
  std::error_code error;
  const auto made = std::filesystem::absolute(path, error);
  return error ? std::string() : made.lexically_normal().string();
}

int refuse(faults::Fault fault) {
  errno = fault == faults::Fault::NoSpace || fault == faults::Fault::ShortWrite ? ENOSPC : EIO;
  return -1;
}

}  // namespace

extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
  static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
  if (!faults::watching()) return real(fd, buffer, count);
  const std::string path = path_of(fd);
  const auto fault = faults::next_file_call(faults::Call::FileWrite, path);
  const off_t offset = path.empty() ? 0 : ::lseek(fd, 0, SEEK_CUR);
  if (fault == faults::Fault::ShortWrite && count > 1) {
    faults::remember_file_write(path, offset, static_cast<long long>(count / 2));
    return real(fd, buffer, count / 2);
  }
  if (fault) return refuse(*fault);
  if (!path.empty()) faults::remember_file_write(path, offset, static_cast<long long>(count));
  return real(fd, buffer, count);
}

extern "C" int fsync(int fd) {
  static const auto real = next<int (*)(int)>("fsync");
  if (!faults::watching()) return real(fd);
  const std::string path = path_of(fd);
  if (const auto fault = faults::next_file_call(faults::Call::FileSync, path)) return refuse(*fault);
  const int done = real(fd);
  if (done == 0 && !path.empty()) faults::file_synced(path);
  return done;
}

namespace {

// A rename or a link: the fault is the layer's; unsynced data travels with the file.
template <class Call>
int moved(const char* from, const char* to, Call call) {
  if (!faults::watching()) return call();
  const std::string source = absolute(from), target = absolute(to);
  if (const auto fault = faults::next_file_call(faults::Call::Rename, target)) return refuse(*fault);
  const int done = call();
  if (done == 0) faults::file_renamed(source, target);
  return done;
}

}  // namespace

extern "C" int rename(const char* from, const char* to) {
  static const auto real = next<int (*)(const char*, const char*)>("rename");
  return moved(from, to, [&] { return real(from, to); });
}

extern "C" int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned int flags) {
  static const auto real = next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
  if (from_dir != AT_FDCWD || to_dir != AT_FDCWD) return real(from_dir, from, to_dir, to, flags);
  return moved(from, to, [&] { return real(from_dir, from, to_dir, to, flags); });
}

extern "C" int link(const char* from, const char* to) {
  static const auto real = next<int (*)(const char*, const char*)>("link");
  return moved(from, to, [&] { return real(from, to); });
}
