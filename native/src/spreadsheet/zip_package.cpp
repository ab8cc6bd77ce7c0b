/*
 * Opens a zip held in memory with libzip, finds parts by name, unpacks them in pieces or whole,
 * and works out the part names that relationships point to. A read goes from open through locate
 * to an entry, whose read does the unpacking; read_whole is a loop over that same read. The bytes
 * read are counted in the package, so its entries share one budget and a part read twice counts
 * twice. A missing part comes back as an empty result, while damage and exceeded limits come back
 * as failures with a sentence to show.
 */
#include "spreadsheet/zip_package.hpp"

#include <zip.h>

#include <vector>

#include "spreadsheet/limits.hpp"

namespace spreadsheet {

using lib::fail;

namespace {

// Uses the reason libzip keeps for the open file. A null file or an empty reason leaves just the
// plain sentence.
std::string damaged(zip_file_t* file) {
  const char* reason = file ? zip_file_strerror(file) : nullptr;
  return std::string("A part of the package is damaged") + (reason && *reason ? " (" + std::string(reason) + ")." : ".");
}

std::string unpacks_too_far() {
  return "It unpacks to more than " + std::to_string(kMaxUnpackedBytes / kMiB) + " MB, more than can be read.";
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Turns %XX into the byte with that hex value: %20 gives 2 * 16 + 0 = 32, a space. A percent sign
// without two hex digits after it, as in "50%" or "%4", is kept as it is, so decoding can't fail.
// The text is gone through once, so %2520 becomes %20 and not a space.
std::string percent_decoded(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      // Skips the two digits; the loop's own step passes the percent sign.
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace

// ---- ZipEntry ----------------------------------------------------------------

ZipEntry::ZipEntry(ZipEntry&& other) noexcept : package_(other.package_), file_(other.file_) { other.file_ = nullptr; }

ZipEntry::~ZipEntry() {
  if (file_) zip_fclose(file_);
}

lib::Result<std::size_t> ZipEntry::read(char* into, std::size_t size) {
  // This can't wrap below zero: a read that would take unpacked_ past the budget fails before it
  // is added.
  const std::uint64_t left = kMaxUnpackedBytes - package_.unpacked_;
  // Asking for one byte past the budget tells a part that ends exactly there
  // from one that goes on.
  const std::uint64_t asked = std::min<std::uint64_t>(size, left + 1);
  const zip_int64_t got = zip_fread(file_, into, asked);
  if (got < 0) return fail(damaged(file_));
  // With 10 bytes left, 11 are asked for: getting 10 still fits, getting 11 shows that the part
  // goes on.
  if (static_cast<std::uint64_t>(got) > left) return fail(unpacks_too_far());
  package_.unpacked_ += static_cast<std::uint64_t>(got);
  return static_cast<std::size_t>(got);
}

// ---- ZipPackage --------------------------------------------------------------

std::optional<ZipPackage> ZipPackage::open(std::span<const std::uint8_t> bytes) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the bytes, which stay the caller's.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!source) {
    zip_error_fini(&error);
    return std::nullopt;
  }
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  zip_error_fini(&error);
  if (!archive) {
    // After a failed open the source is still ours to free; after a successful one the archive
    // owns it.
    zip_source_free(source);
    return std::nullopt;
  }
  return ZipPackage(archive);
}

ZipPackage::ZipPackage(ZipPackage&& other) noexcept : archive_(other.archive_), unpacked_(other.unpacked_) {
  // Leaves the moved-from package without an archive, so its destructor doesn't close the same one
  // again.
  other.archive_ = nullptr;
}

ZipPackage& ZipPackage::operator=(ZipPackage&& other) noexcept {
  // The old archive goes to the other package, whose destructor closes it. The count moves along
  // with the archive it belongs to.
  std::swap(archive_, other.archive_);
  std::swap(unpacked_, other.unpacked_);
  return *this;
}

ZipPackage::~ZipPackage() {
  if (archive_) zip_discard(archive_);
}

std::optional<std::int64_t> ZipPackage::locate(std::string_view name) const {
  // The name is tried as written first, so a part stored with a literal %20 in its name is found
  // before the decoded spelling is tried.
  for (const std::string& candidate : {std::string(name), percent_decoded(name)}) {
    zip_int64_t index = zip_name_locate(archive_, candidate.c_str(), ZIP_FL_NOCASE);
    if (index >= 0) return index;
  }
  return std::nullopt;
}

bool ZipPackage::has(std::string_view name) const { return locate(name).has_value(); }

lib::Result<std::optional<ZipEntry>> ZipPackage::open_entry(std::string_view name) {
  auto index = locate(name);
  if (!index) return std::optional<ZipEntry>();
  zip_file_t* file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(*index), 0);
  if (!file) {
    const char* reason = zip_strerror(archive_);
    return fail(std::string("A part of the package can't be unpacked") + (reason ? " (" + std::string(reason) + ")." : "."));
  }
  return std::optional<ZipEntry>(ZipEntry(*this, file));
}

lib::Result<std::optional<std::string>> ZipPackage::read_whole(std::string_view name, std::size_t max_bytes) {
  // 0, the default, stands for the general cap on whole parts.
  if (max_bytes == 0) max_bytes = kMaxWholePartBytes;
  auto entry = open_entry(name);
  if (!entry) return entry.failure();
  if (!*entry) return std::optional<std::string>();
  std::string text;
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    auto got = (*entry)->read(buffer.data(), buffer.size());
    if (!got) return got.failure();
    if (*got == 0) break;
    // Checked before appending, so the text never grows past the cap; a part of exactly max_bytes
    // is accepted.
    if (text.size() + *got > max_bytes)
      return fail("Its part " + std::string(name) + " unpacks to more than " + std::to_string(max_bytes / kMiB) +
                  " MB, more than can be read.");
    text.append(buffer.data(), *got);
  }
  return std::optional<std::string>(std::move(text));
}

// ---- part names ----------------------------------------------------------------

std::string resolve_part(std::string_view source_part, std::string_view target) {
  std::vector<std::string> segments;
  // A target with a leading slash counts from the root of the package, so the source's folder is
  // left out.
  if (!target.starts_with('/')) {
    std::string_view folder = source_part.substr(0, source_part.rfind('/') == std::string_view::npos
                                                          ? 0
                                                          : source_part.rfind('/'));
    size_t start = 0;
    while (start < folder.size()) {
      size_t end = folder.find('/', start);
      if (end == std::string_view::npos) end = folder.size();
      if (end > start) segments.emplace_back(folder.substr(start, end - start));
      start = end + 1;
    }
  }
  size_t start = 0;
  // With <=, an empty target or one ending in a slash gives a last empty segment, which is skipped
  // below.
  while (start <= target.size()) {
    size_t end = target.find('/', start);
    if (end == std::string_view::npos) end = target.size();
    std::string_view segment = target.substr(start, end - start);
    if (segment == "..") {
      // "../media/a.png" from "xl/worksheets/sheet1.xml" drops "worksheets" here and ends as
      // "xl/media/a.png". At the root there is nothing to drop, so a further ".." has no effect.
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.emplace_back(segment);
    }
    start = end + 1;
  }
  std::string part;
  for (const auto& segment : segments) part += (part.empty() ? "" : "/") + segment;
  return part;
}

// An empty part gives "_rels/.rels", the relationships of the package itself.
std::string relationships_part(std::string_view part) {
  size_t slash = part.rfind('/');
  std::string_view folder = slash == std::string_view::npos ? std::string_view() : part.substr(0, slash + 1);
  std::string_view file = slash == std::string_view::npos ? part : part.substr(slash + 1);
  return std::string(folder) + "_rels/" + std::string(file) + ".rels";
}

}  // namespace spreadsheet
