/*
 * Hands an address to the desktop only if it starts with one of two accepted prefixes. A refused
 * address or a failed start is answered as a failure, success as null.
 */
#include "account/open_url.hpp"

#include "platform/open.hpp"

namespace account {

bool is_openable_url(const std::string& url) {
  return url.starts_with("https://") || url.starts_with("otpauth://totp/");
}

lib::Result<nlohmann::ordered_json> open_url(app_state::AppState&, const lib::Args& args) {
  const std::string url = args.text("url");
  if (!is_openable_url(url)) return lib::fail("Only https pages can be opened.");
  if (auto started = platform::open_with_desktop(url); !started) return started.failure();
  return nlohmann::ordered_json(nullptr);
}

}  // namespace account
