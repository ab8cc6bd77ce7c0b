#include "attachments/folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

// Whether the file at `path` holds exactly `bytes`: sizes first, so a file of
// another size is never read.
bool holds(const fs::path& path, const std::string& bytes) {
  std::error_code error;
  auto size = fs::file_size(path, error);
  if (error || size != bytes.size()) return false;
  auto existing = read_whole(path);
  return existing && *existing == bytes;
}

enum class Placed { Written, Taken, Failed };

// Creates the file exclusively and writes the bytes. "Taken" when something is
// already there (perhaps made a moment ago by another store); a failed write
// removes its own part, so no name is left holding half a file.
Placed place(const fs::path& path, const std::string& bytes, std::string& error) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return Placed::Taken;
    error = system_error_text();
    return Placed::Failed;
  }
  lib::Status written = lib::write_all(fd, bytes);
  bool complete = written.ok();
  if (!complete) error = written.error();
  if (::close(fd) != 0 && complete) {
    complete = false;
    error = system_error_text();
  }
  if (complete) return Placed::Written;
  ::unlink(path.c_str());
  return Placed::Failed;
}

std::string candidate_name(const std::string& base, const std::string& extension, std::uint64_t n) {
  return n == 1 ? base + extension : base + " (" + std::to_string(n) + ")" + extension;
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

  std::vector<std::string> cleaned_pieces;
  fs::path target = folder;
  for (const auto& piece : pieces) {
    cleaned_pieces.push_back(clean_name_part(piece));
    target /= cleaned_pieces.back();
  }
  fs::create_directories(target, error);
  if (error) return lib::fail(error.message());

  std::string chosen;
  for (std::uint64_t n = 1;; ++n) {
    std::string candidate = candidate_name(cleaned_base, extension, n);
    std::string write_error;
    Placed placed = place(target / candidate, *bytes, write_error);
    if (placed == Placed::Failed) return lib::fail("Couldn't save the attachment: " + write_error);
    if (placed == Placed::Written || holds(target / candidate, *bytes)) {
      chosen = std::move(candidate);
      break;
    }
  }

  if (!folder_existed) {
    std::string folder_name = folder.filename().string();
    events.emit(kFolderCreatedEvent, json(company::is_valid_utf8(folder_name) ? folder_name : "attachments"));
  }
  return StoredFile{join(cleaned_pieces, chosen), size};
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
