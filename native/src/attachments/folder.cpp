#include "attachments/folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>
#include <cstring>
#include <fstream>
#include <iterator>

#include "attachments/names.hpp"
#include "company/file_names.hpp"
#include "company/open.hpp"
#include "lib/files.hpp"
#include "lib/app.hpp"
#include "platform/open.hpp"
#include "sync/write.hpp"

namespace attachments {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

std::string system_error_text() { return std::strerror(errno); }

// The whole file, or the system's reason it couldn't be read.
lib::Result<std::string> read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return lib::fail(system_error_text());
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return lib::fail(system_error_text());
  return bytes;
}

// A descriptor of an open file or folder, closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool open() const { return fd_ >= 0; }
  // Closes now, answering whether the close went well.
  bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

 private:
  int fd_;
};

// The longest file name the folder's file system takes, in bytes.
std::size_t name_limit(int folder) {
  const long limit = ::fpathconf(folder, _PC_NAME_MAX);
  return limit > 0 ? static_cast<std::size_t>(limit) : 255;
}

// The whole contents of the file `name` in `folder`, never through a link;
// none when it can't be read.
std::optional<std::string> read_in_folder(int folder, const std::string& name) {
  Descriptor file(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!file.open()) return std::nullopt;
  std::string bytes;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

// Whether the file `name` in `folder` is a plain file holding exactly
// `bytes`: sizes first, so a file of another size is never read. A link
// holds nothing, so it is passed over as taken.
bool holds(int folder, const std::string& name, const std::string& bytes) {
  struct stat status {};
  if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode) ||
      static_cast<std::uint64_t>(status.st_size) != bytes.size())
    return false;
  auto existing = read_in_folder(folder, name);
  return existing && *existing == bytes;
}

enum class Placed { Written, Taken, Failed };

// Creates the file exclusively and writes the bytes. "Taken" when something is
// already there (perhaps made a moment ago by another store, perhaps a link:
// O_EXCL never follows one); a failed write removes its own part, so no name
// is left holding half a file.
Placed place(int folder, const std::string& name, const std::string& bytes, std::string& error) {
  Descriptor file(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!file.open()) {
    if (errno == EEXIST) return Placed::Taken;
    error = system_error_text();
    return Placed::Failed;
  }
  lib::Status written = lib::write_all(file.get(), bytes);
  bool complete = written.ok();
  if (!complete) error = written.error();
  if (!file.close() && complete) {
    complete = false;
    error = system_error_text();
  }
  if (complete) return Placed::Written;
  ::unlinkat(folder, name.c_str(), 0);
  return Placed::Failed;
}

struct TargetFolder {
  Descriptor folder;
  std::vector<std::string> pieces;  // as made: cleaned and cut to the file system's limit
};

// Opens the attachments folder (a link there is followed, as the read side
// resolves the folder), then each piece below it, made where missing, and
// never through a link: a piece that is one would let a file be written
// anywhere the link leads.
lib::Result<TargetFolder> open_target_folder(const fs::path& attachments, const std::vector<std::string>& pieces) {
  std::error_code error;
  fs::create_directories(attachments, error);
  if (error) return lib::fail(error.message());
  TargetFolder target{Descriptor(::open(attachments.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), {}};
  if (!target.folder.open()) return lib::fail(system_error_text());
  for (const auto& piece : pieces) {
    std::string made = clean_name_part(first_bytes(clean_name_part(piece), name_limit(target.folder.get())));
    target.pieces.push_back(made);
    if (::mkdirat(target.folder.get(), made.c_str(), 0777) != 0 && errno != EEXIST)
      return lib::fail(system_error_text());
    Descriptor inner(::openat(target.folder.get(), made.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!inner.open()) {
      if (errno == ELOOP || errno == ENOTDIR) {
        std::string where;
        for (const auto& earlier : target.pieces) where += (where.empty() ? "" : "/") + earlier;
        return lib::fail("Couldn't save the attachment: " + where +
                         " in the attachments folder isn't a folder of its own (it may be a link to another place).");
      }
      return lib::fail(system_error_text());
    }
    target.folder = std::move(inner);
  }
  return target;
}

// "{base}{extension}", then "{base} ({n}){extension}", the base cut (whole
// characters, white space off its end) so the name fits the file system's
// limit in bytes, the number and extension included. An extension that
// leaves no room is cut too: a name that fits beats the exact extension.
std::string candidate_name(const std::string& base, std::string extension, std::uint64_t n, std::size_t limit) {
  const std::string number = n == 1 ? "" : " (" + std::to_string(n) + ")";
  constexpr std::size_t kBaseRoom = 16;  // bytes the base keeps even beside a long extension
  if (number.size() + extension.size() + kBaseRoom > limit)
    extension = std::string(first_bytes(extension, limit - std::min(limit, number.size() + kBaseRoom)));
  std::string_view cut = first_bytes(base, limit - std::min(limit, number.size() + extension.size()));
  while (!cut.empty() && (cut.back() == ' ' || cut.back() == '\t')) cut.remove_suffix(1);
  return std::string(cut) + number + extension;
}

std::string join(const std::vector<std::string>& pieces, const std::string& last) {
  std::string joined;
  for (const auto& piece : pieces) joined += piece + "/";
  return joined + last;
}

bool is_plain_piece(const std::string& piece) {
  return !piece.empty() && piece != "." && piece != ".." && piece.find_first_of(std::string(":\\\0", 3)) == std::string::npos;
}

}  // namespace

std::string shown_file_name(const std::string& path, const char* fallback) {
  std::string name = fs::path(path).filename().string();
  if (name.empty() || name == "." || name == ".." || !company::is_valid_utf8(name)) return fallback;
  return name;
}

lib::Result<StoredFile> store_attachment_file(shell::Events& events, const fs::path& company_path,
                                              const std::string& source, const std::vector<std::string>& pieces,
                                              const std::optional<std::string>& base) {
  const fs::path folder = company::attachments_folder(company_path);
  const bool folder_existed = company::metadata_readable(folder);

  std::error_code error;
  const std::uint64_t size = fs::file_size(source, error);
  if (error) return lib::fail("Couldn't read that file: " + error.message());
  if (size > kMaxAttachmentBytes) return lib::fail("That file is larger than 50 MB.");
  auto bytes = read_whole(source);
  if (!bytes) return lib::fail("Couldn't read that file: " + bytes.error());

  const std::string name = fs::path(source).filename().string();
  const std::string extension = extension_of(name);
  std::string stem = stem_of(name);
  if (!company::is_valid_utf8(stem)) stem = "attachment";
  const std::string cleaned_base = clean_name_part(base.value_or(stem));

  auto target = open_target_folder(folder, pieces);
  if (!target) return target.failure();
  const std::size_t limit = name_limit(target->folder.get());

  std::string chosen;
  bool written = false;
  for (std::uint64_t n = 1;; ++n) {
    std::string candidate = candidate_name(cleaned_base, extension, n, limit);
    std::string write_error;
    Placed placed = place(target->folder.get(), candidate, *bytes, write_error);
    if (placed == Placed::Failed) return lib::fail("Couldn't save the attachment: " + write_error);
    written = placed == Placed::Written;
    if (written || holds(target->folder.get(), candidate, *bytes)) {
      chosen = std::move(candidate);
      break;
    }
  }

  if (!folder_existed) {
    std::string folder_name = folder.filename().string();
    events.emit(kFolderCreatedEvent, json(company::is_valid_utf8(folder_name) ? folder_name : "attachments"));
  }
  return StoredFile{join(target->pieces, chosen), size, written};
}

lib::Result<fs::path> resolve_stored_name(const fs::path& company_path, const std::string& stored_name) {
  const fs::path folder = company::attachments_folder(company_path);
  fs::path path = folder;
  std::size_t start = 0;
  for (;;) {
    std::size_t slash = stored_name.find('/', start);
    std::string piece = stored_name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (!is_plain_piece(piece)) return lib::fail(kOutsideFolderText);
    path /= piece;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  // A link inside the folder may still lead out of it; where both sides can
  // be resolved, the resolved file must lie inside the resolved folder.
  std::error_code error;
  fs::path real_path = fs::canonical(path, error);
  if (error) return path;
  fs::path real_folder = fs::canonical(folder, error);
  if (error) return path;
  if (!company::starts_with_folder(real_path, real_folder)) return lib::fail(kOutsideFolderText);
  return path;
}

lib::Status open_with_system(const fs::path& path) { return platform::open_with_desktop(path.string()); }

lib::Status open_stored_attachment(const fs::path& company_path, const std::string& stored_name) {
  auto path = resolve_stored_name(company_path, stored_name);
  if (!path) return path.failure();
  if (!company::metadata_readable(*path))
    return lib::fail("The file is missing from " + path->parent_path().string() +
                     ". If the company file was moved, move its attachments folder with it.");
  return open_with_system(*path);
}

lib::Result<company::OpenCompany> company_for_changes(lib::App& app) {
  if (auto gate = syncing::write_pool(app); !gate) return gate.failure();
  return company::company_snapshot(app);
}

lib::Result<json> show_attachments_folder(lib::App& app, const lib::Args&) {
  auto company = company::company_snapshot(app);
  if (!company) return company.failure();
  fs::path folder = company::attachments_folder(company->path);
  if (!company::metadata_readable(folder)) return lib::fail("This company has no attachments yet.");
  if (auto opened = open_with_system(folder); !opened) return opened.failure();
  return json(nullptr);
}

}  // namespace attachments
