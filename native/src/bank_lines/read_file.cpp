#include "bank_lines/read_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "lib/app.hpp"
#include "picked/picked.hpp"

namespace bank_lines {

using json = nlohmann::ordered_json;

namespace {

// At most `limit` bytes of the file, so a huge file (or an endless one, such
// as a device) is never read whole before it is refused.
lib::Result<std::string> read_at_most(const std::string& path, std::size_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return lib::fail(std::strerror(errno));
  std::string bytes;
  std::array<char, 64 * 1024> buffer;
  while (bytes.size() < limit) {
    const std::size_t wanted = std::min(buffer.size(), limit - bytes.size());
    const ssize_t got = ::read(fd, buffer.data(), wanted);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      ::close(fd);
      return lib::fail(std::strerror(error));
    }
    if (got == 0) break;
    bytes.append(buffer.data(), static_cast<std::size_t>(got));
  }
  ::close(fd);
  return bytes;
}

}  // namespace

lib::Result<json> read_bank_file(lib::App& app, const lib::Args& args) {
  const std::string path = args.text("path");
  const auto extension = statement_extension(std::filesystem::path(path).filename().string());
  if (!extension) return lib::fail(kNotAStatementText);
  if (!app.picked_paths.contains(path)) return lib::fail(picked::not_picked_text);
  // One byte past the limit is enough to know the file is too large.
  auto bytes = read_at_most(path, kMaxStatementBytes + 1);
  if (!bytes) return lib::fail("Couldn't read that file: " + bytes.error());
  if (bytes->size() > kMaxStatementBytes) return lib::fail("That file is larger than 20 MB.");
  // Workbooks need the spreadsheet reader, which is not in this build yet.
  if (*extension == "xls" || *extension == "xlsx") return lib::fail("This isn't available yet.");
  return json(statement_text(*bytes));
}

}  // namespace bank_lines
