/*
 * Reads a statement file the user picked and answers its content as text. The extension decides
 * the route: workbooks are converted to CSV, the other kinds are decoded as statement text. The
 * extension and the picked paths are checked before the file is opened, and the size before
 * anything is converted.
 */
#include "bank_lines/read_bank_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <span>
#include <vector>

#include "app_state/app_state.hpp"
#include "app_state/picked_paths.hpp"
#include "bank_lines/statement_text.hpp"
#include "spreadsheet/workbook_to_csv.hpp"

namespace bank_lines {

using json = nlohmann::ordered_json;
using lib::fail;

namespace {

// Workbooks go through the spreadsheet conversion, the rest is text.
constexpr std::array<std::string_view, 5> kWorkbooks = {"xlsx", "xlsm", "xlsb", "xls", "ods"};
constexpr std::array<std::string_view, 5> kTexts = {"csv", "ofx", "qfx", "qbo", "txt"};

bool is_one_of(std::string_view extension, std::span<const std::string_view> list) {
  return std::find(list.begin(), list.end(), extension) != list.end();
}

// Up to `limit` bytes of the file: a file larger than any the import takes is
// never read whole just to be refused.
lib::Result<std::vector<std::uint8_t>> read_at_most(const std::string& path, std::size_t limit) {
  auto failed = [](int error) { return fail("Couldn't read that file: " + std::string(std::strerror(error))); };
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failed(errno);
  std::vector<std::uint8_t> bytes;
  std::array<std::uint8_t, 64 * 1024> buffer;
  // Each read asks for no more than what is left up to the limit, so the result never exceeds it.
  while (bytes.size() < limit) {
    const ssize_t got = ::read(fd, buffer.data(), std::min(buffer.size(), limit - bytes.size()));
    // A read interrupted by a signal has failed at nothing and is tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // Kept before the close, which may overwrite errno.
      const int error = errno;
      ::close(fd);
      return failed(error);
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), buffer.data(), buffer.data() + got);
  }
  ::close(fd);
  return bytes;
}

}  // namespace

lib::Result<json> read_bank_file(app_state::AppState& app, const lib::Args& args) {
  const std::string path = args.text("path");
  const std::string extension = bank_file_extension(path);
  const bool workbook = is_one_of(extension, kWorkbooks);
  if (!workbook && !is_one_of(extension, kTexts))
    return fail("Choose a CSV, Excel, OFX, QFX, or QBO file.");
  if (!app.picked_paths.contains(path)) return fail(app_state::not_picked_text);
  // The one byte more tells a file of exactly the largest size, which is accepted, from a larger
  // one.
  auto bytes = read_at_most(path, lib::kMaxFileBytes + 1);
  if (!bytes) return bytes.failure();
  if (bytes->size() > lib::kMaxFileBytes) return fail(lib::kFileTooLargeText);
  if (workbook) {
    auto csv = spreadsheet::workbook_to_csv(*bytes);
    if (!csv) return csv.failure();
    return json(std::move(*csv));
  }
  return json(statement_text(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size())));
}

}  // namespace bank_lines
