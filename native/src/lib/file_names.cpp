/*
 * Reads path and file name text without assuming it is UTF-8. A strict decoder, utf8_sequence,
 * drives both the validity check and the lossy conversion, so the two agree on which bytes are
 * bad. Path comparison rests on components, which works on the path text alone and never asks the
 * file system.
 */
#include "lib/file_names.hpp"

#include <system_error>
#include <vector>

namespace lib {

namespace fs = std::filesystem;

namespace {

// The length of the valid UTF-8 sequence at `i`, or 0 when it is not one.
std::size_t utf8_sequence(const std::string& s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  std::size_t length;
  std::uint32_t code;
  if (lead < 0x80) return 1;
  // Leads 0xC0 and 0xC1 are left out because they could only begin overlong two-byte forms.
  if (lead >= 0xC2 && lead <= 0xDF) length = 2, code = lead & 0x1F;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3, code = lead & 0x0F;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4, code = lead & 0x07;
  else return 0;
  if (i + length > s.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  // Refuses overlong forms, surrogates and codes past U+10FFFF: E0 80 80 decodes to 0, which is
  // below 0x800, so it yields 0.
  if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
      (length == 4 && (code < 0x10000 || code > 0x10FFFF)))
    return 0;
  return length;
}

std::vector<fs::path> components(const fs::path& path) {
  std::vector<fs::path> out;
  // "/a//b/." gives "/", "a", "b". A ".." stays as a component; nothing is resolved.
  for (const auto& part : path)
    if (!part.empty() && part != ".") out.push_back(part);
  return out;
}

}  // namespace

std::string stem_of(const std::string& name) {
  const auto dot = name.rfind('.');
  // "a.tar.gz" gives "a.tar", while ".profile" stays whole.
  if (dot == std::string::npos || dot == 0 || name == "..") return name;
  return name.substr(0, dot);
}

std::string file_name_of(const fs::path& path) {
  const fs::path name = path.filename();
  if (name.empty() || name == "." || name == "..") return {};
  return name.string();
}

std::string lossy_text(const std::string& bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = utf8_sequence(bytes, i);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      // Only one byte is skipped, so a valid character after a broken sequence survives: E2 82 41
      // becomes two U+FFFD and "A".
      ++i;
    } else {
      out.append(bytes, i, length);
      i += length;
    }
  }
  return out;
}

bool is_valid_utf8(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = utf8_sequence(bytes, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::optional<std::string> file_stem(const fs::path& path) {
  const std::string name = file_name_of(path);
  if (name.empty()) return std::nullopt;
  return stem_of(name);
}

bool metadata_readable(const fs::path& path) {
  std::error_code error;
  (void)fs::status(path, error);
  return !error;
}

bool same_path(const fs::path& a, const fs::path& b) { return components(a) == components(b); }

bool starts_with_folder(const fs::path& path, const fs::path& folder) {
  const auto inner = components(path);
  const auto outer = components(folder);
  // Must come before std::equal, which reads as many components from inner as outer holds.
  if (outer.size() > inner.size()) return false;
  if (path.is_absolute() != folder.is_absolute()) return false;
  return std::equal(outer.begin(), outer.end(), inner.begin());
}

Status require_full_path(const fs::path& path) {
  if (path.is_absolute()) return {};
  return fail("Choose the place again with its full path (one that starts with \"/\"), not \"" +
                   lossy_text(path.string()) + "\".");
}

}  // namespace lib
