/*
 * Picks the names shown for this machine and its user by asking one source after another and
 * taking the first answer. Each lookup helper answers none when its source gives nothing usable;
 * the public functions then move on, ending in a fixed text when no source answers. Nothing is
 * cached, so each call asks the system again.
 */
#include "lib/text.hpp"
#include "platform/names.hpp"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <optional>
#include <vector>

namespace platform {

namespace {

// The lead byte sets the length: 0x80 to 0xC1 give 0 and are refused, while 0xC3 0xA9 passes as
// one step of two bytes.
bool valid_utf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> host_name() {
  char buffer[HOST_NAME_MAX + 1] = {};
  // The last byte of the zeroed buffer is held back, so a cut-off name still ends in a zero.
  if (gethostname(buffer, sizeof buffer - 1) != 0) return std::nullopt;
  std::string name = std::string(lib::trim_blanks(buffer));
  if (name.empty()) return std::nullopt;
  return name;
}

// The full name in the user's account entry (the first field of its comment).
std::optional<std::string> passwd_full_name() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf answers -1 when the system sets no limit, hence the fallback size.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_gecos)
    return std::nullopt;
  // "Ann Lee,Room 4" gives "Ann Lee"; without a comma, find answers npos and substr takes the
  // whole text.
  std::string gecos = found->pw_gecos;
  std::string name = std::string(lib::trim_blanks(gecos.substr(0, gecos.find(','))));
  if (name.empty()) return std::nullopt;
  return name;
}

}  // namespace

std::string computer_name() {
  if (auto name = host_name()) return *name;
  if (auto name = environment("COMPUTERNAME")) return *name;
  return "another computer";
}

std::string user_full_name() {
  if (auto name = passwd_full_name()) return *name;
  if (auto name = environment("USER")) return *name;
  if (auto name = environment("USERNAME")) return *name;
  return "Someone";
}

}  // namespace platform
