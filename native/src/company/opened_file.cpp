/*
 * Turns file URLs into local paths and passes the first usable one to the application state, from
 * which a command later takes it. file_url_to_path checks scheme and host, cuts off query and
 * fragment, and only then has percent_decode undo the escapes. take_opened_file answers the
 * waiting path, or JSON null when there is none.
 */
#include "company/opened_file.hpp"


#include "app_state/app_state.hpp"
#include "lib/text.hpp"

namespace company {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> percent_decode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // An escape needs two characters after the "%". In "%2" i is 0 and 0 + 2 reaches the size 2,
    // so it is refused before anything past the end is read.
    if (i + 2 >= text.size()) return std::nullopt;
    int high = hex_value(text[i + 1]);
    int low = hex_value(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

}  // namespace

std::optional<std::string> file_url_to_path(const std::string& url) {
  if (!lib::starts_with_ignoring_ascii_case(url, "file://")) return std::nullopt;
  std::string rest = url.substr(7);
  size_t slash = rest.find('/');
  if (slash == std::string::npos) return std::nullopt;  // no path
  std::string host = rest.substr(0, slash);
  if (!host.empty() && !lib::equals_ignoring_ascii_case(host, "localhost")) return std::nullopt;
  std::string path = rest.substr(slash);
  // A query or fragment is not part of the file's path.
  if (size_t cut = path.find_first_of("?#"); cut != std::string::npos) path.resize(cut);
  // Decoding must follow the cut above: a %23 or %3F turned into # or ? any earlier would end the
  // path there.
  auto decoded = percent_decode(path);
  if (!decoded || decoded->find('\0') != std::string::npos) return std::nullopt;
  return decoded;
}

void handle_opened_urls(app_state::AppState& app, const std::vector<std::string>& urls) {
  for (const auto& url : urls) {
    if (auto path = file_url_to_path(url)) {
      app.file_opened(*path);
      return;
    }
  }
}

lib::Result<nlohmann::ordered_json> take_opened_file(app_state::AppState& app, const lib::Args&) {
  auto path = app.opened_file.take();
  return path ? nlohmann::ordered_json(*path) : nlohmann::ordered_json(nullptr);
}

}  // namespace company
