/*
 * Sends a feedback message to the account server along with the application version and a short
 * system description. The description comes from the os-release text, reduced to its PRETTY_NAME
 * value. The account file supplies the server and the identity whose token is sent, while the
 * e-mail in the message is whatever the form gave.
 */
#include "account/feedback.hpp"

#include <sstream>

#include "account/account_config.hpp"
#include "account/server.hpp"
#include "account/sign_in.hpp"
#include "app_state/app_state.hpp"
#include "lib/files.hpp"
#include "lib/text.hpp"

namespace account {

using json = nlohmann::ordered_json;

namespace {

// An os-release value: shell-like quoting with "..." or '...', and in double
// quotes a backslash escaping the next character.
std::string os_release_value(std::string_view raw) {
  raw = lib::trim_blanks(raw);
  // At least two characters are needed, or a lone quote would count as both opening and closing.
  if (raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') && raw.back() == raw.front()) {
    const char quote = raw.front();
    raw = raw.substr(1, raw.size() - 2);
    if (quote == '\'') return std::string(raw);
    std::string value;
    for (size_t i = 0; i < raw.size(); ++i) {
      // A backslash at the very end has nothing to escape and is kept.
      if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
      value += raw[i];
    }
    return value;
  }
  return std::string(raw);
}

}  // namespace

std::string feedback_system_text(const std::string& os_release) {
  std::istringstream lines(os_release);
  std::string line;
  std::string pretty_name;
  // Reads to the end without stopping, so the last PRETTY_NAME line wins. The 12 skips
  // "PRETTY_NAME=".
  while (std::getline(lines, line))
    if (line.starts_with("PRETTY_NAME=")) pretty_name = os_release_value(std::string_view(line).substr(12));
  const std::string_view name = lib::trim_white_space(pretty_name);
  return name.empty() ? "linux" : "Linux " + std::string(name);
}

std::string feedback_system_text() {
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"})
    if (auto text = lib::read_text_file(path)) return feedback_system_text(*text);
  return "linux";
}

lib::Result<json> send_feedback(app_state::AppState& app, const lib::Args& args) {
  const AccountConfig config = load_account_config(app);
  const auto email = args.optional_text("email");
  // A blank e-mail is sent as null; any other goes as typed, untrimmed.
  const bool has_email = email && !lib::trim_white_space(*email).empty();
  const json body = {{"message", args.text("message")},
                     {"email", has_email ? json(*email) : json(nullptr)},
                     {"version", app.config.version},
                     {"system", feedback_system_text()}};
  // Signed out, the message goes without a token.
  auto reply = server_json(app, config, "POST", "/api/feedback", sign_in_token(app, config), &body);
  // First the failure to get a reply at all, then a reply whose status is not a success.
  if (!reply) return reply.failure();
  if (!is_success_status(reply->status)) return lib::fail(server_error_text(reply->status, reply->value));
  return json(nullptr);
}

}  // namespace account
