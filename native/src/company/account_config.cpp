/*
 * Parses the account file all or nothing: load_account_config gives either what the file says or
 * the built-in default as a whole, never a mix, and both account_identity forms build their text
 * from such a config. Nothing is cached, so each load reads the file again.
 */
#include "company/account_config.hpp"

#include <nlohmann/json.hpp>

#include "lib/app.hpp"
#include "lib/files.hpp"

namespace company {

const char* const kDefaultServerUrl = "https://api.wendrosil.com";

namespace {

// False only for a value of the wrong type, such as "email": 5. An absent key or a null leaves
// `out` as it was and counts as success.
bool read_optional_text(const nlohmann::ordered_json& object, const char* key, std::optional<std::string>& out) {
  auto found = object.find(key);
  if (found == object.end() || found->is_null()) return true;
  if (!found->is_string()) return false;
  out = found->get<std::string>();
  return true;
}

}  // namespace

AccountConfig load_account_config(const lib::App& app) {
  const AccountConfig fallback{kDefaultServerUrl, std::nullopt, std::nullopt};
  if (!app.folders.data) return fallback;
  auto text = lib::read_text_file(*app.folders.data / "account.json");
  if (!text) return fallback;
  // With exceptions turned off, malformed text gives a discarded value, which is not an object and
  // so falls back as well.
  auto document = nlohmann::ordered_json::parse(*text, nullptr, false);
  if (!document.is_object()) return fallback;
  auto server = document.find("server_url");
  if (server == document.end() || !server->is_string()) return fallback;
  AccountConfig config{server->get<std::string>(), std::nullopt, std::nullopt};
  if (!read_optional_text(document, "email", config.email) || !read_optional_text(document, "name", config.name))
    return fallback;
  return config;
}

std::optional<std::string> account_identity(const AccountConfig& config) {
  if (!config.email) return std::nullopt;
  return *config.email + " at " + config.server_url;
}

std::optional<std::string> account_identity(const lib::App& app) {
  return account_identity(load_account_config(app));
}

}  // namespace company
