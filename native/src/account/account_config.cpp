/*
 * Keeps the account server and the signed-in user in one small JSON file and answers questions
 * about them. Reads go through load_account_config, which gives either the file's values or the
 * whole default, never a mix. Changes end in save_account_config. An address is first brought into
 * its stored form by stored_server_address and then tested by is_https_server_url, so the string
 * that passed is the string that is written.
 */
#include "account/account_config.hpp"

#include <curl/curl.h>

#include <memory>

#include "account/sign_in.hpp"
#include "app_state/app_state.hpp"
#include "lib/files.hpp"
#include "lib/strict_json.hpp"
#include "lib/text.hpp"
#include "platform/paths.hpp"

namespace account {

using json = nlohmann::ordered_json;

const char* const kDefaultServerUrl = "https://api.wendrosil.com";
const char* const kStagingServerUrl = "https://staging-api.wendrosil.com";

namespace {

AccountConfig default_config() { return {kDefaultServerUrl, std::nullopt, std::nullopt}; }

// False means only that the key holds a wrong type. A missing key and null both succeed and leave
// out as it was, so the caller must pass an empty optional.
bool read_optional_text(const json& object, const char* key, std::optional<std::string>& out) {
  auto found = object.find(key);
  if (found == object.end() || found->is_null()) return true;
  if (!found->is_string()) return false;
  out = found->get<std::string>();
  return true;
}

json optional_text(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }

struct UrlHandle {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// One part of a parsed URL, or none when the URL has no such part.
std::optional<std::string> url_part(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  // A part the URL lacks comes back as an error code, with nothing allocated to free.
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK) return std::nullopt;
  std::string value = text ? text : "";
  curl_free(text);
  return value;
}

}  // namespace

lib::Result<std::filesystem::path> account_config_path(const app_state::AppState& app) {
  if (!app.folders.data) return lib::fail(platform::kNoDataFolderText);
  return *app.folders.data / "account.json";
}

AccountConfig load_account_config(const app_state::AppState& app) {
  auto path = account_config_path(app);
  if (!path) return default_config();
  auto text = lib::read_text_file(*path);
  if (!text) return default_config();
  // A syntax error, text after the object or a key given twice all make the
  // file unusable.
  auto document = lib::parse_marking_repeats(*text);
  if (!document.is_object() || lib::repeats_a_key(document)) return default_config();
  auto server = document.find("server_url");
  if (server == document.end() || !server->is_string()) return default_config();
  AccountConfig config{server->get<std::string>(), std::nullopt, std::nullopt};
  // By now config may be half filled, so a fresh default is returned: a good server with "email":
  // 7 loses its server too.
  if (!read_optional_text(document, "email", config.email) || !read_optional_text(document, "name", config.name))
    return default_config();
  return config;
}

std::string account_config_text(const AccountConfig& config) {
  // The ordered JSON type keeps the keys as inserted; the plain one would sort "email" first.
  json document = {{"server_url", config.server_url},
                   {"email", optional_text(config.email)},
                   {"name", optional_text(config.name)}};
  return document.dump(2);
}

lib::Status save_account_config(const app_state::AppState& app, const AccountConfig& config) {
  auto path = account_config_path(app);
  if (!path) return path.failure();
  std::error_code error;
  // The error_code overload reports failure without throwing, and a folder that already exists is
  // no error.
  std::filesystem::create_directories(path->parent_path(), error);
  if (error) return lib::fail(error.message());
  return lib::write_file_atomically(*path, account_config_text(config));
}

std::string server_base_url(const AccountConfig& config) {
  std::string base = config.server_url;
  while (!base.empty() && base.back() == '/') base.pop_back();
  // Compared after the slashes are gone, so a staging address stored with a trailing "/" matches
  // too. A longer path does not.
  if (base == kStagingServerUrl) return kDefaultServerUrl;
  return base;
}

bool is_https_server_url(std::string_view text) {
  // In an absolute URL every "?" starts the query and every "#" the fragment.
  if (text.find_first_of("?#") != std::string_view::npos) return false;
  std::unique_ptr<CURLU, UrlHandle> url(curl_url());
  if (!url) return false;
  // curl needs a null-terminated string, which a string_view does not promise.
  const std::string copy(text);
  // Without flags curl guesses no scheme, so "example.com" is refused here.
  if (curl_url_set(url.get(), CURLUPART_URL, copy.c_str(), 0) != CURLUE_OK) return false;
  auto scheme = url_part(url.get(), CURLUPART_SCHEME);
  auto host = url_part(url.get(), CURLUPART_HOST);
  return scheme == "https" && host && !host->empty() && !url_part(url.get(), CURLUPART_USER) &&
         !url_part(url.get(), CURLUPART_PASSWORD);
}

std::optional<std::string> account_identity(const AccountConfig& config) {
  if (!config.email) return std::nullopt;
  // Uses the stored address, not server_base_url, so staging and production stay separate
  // identities although their requests go to the same server.
  return *config.email + " at " + config.server_url;
}

std::optional<std::string> account_identity(const app_state::AppState& app) {
  return account_identity(load_account_config(app));
}

std::string stored_server_address(std::string_view url) {
  std::string address(lib::trim_blanks(url));
  while (!address.empty() && address.back() == '/') address.pop_back();
  return address;
}

lib::Status set_account_server(const app_state::AppState& app, std::string_view url) {
  const std::string address = stored_server_address(url);
  if (!is_https_server_url(address)) return lib::fail(kServerMustBeHttpsText);
  return save_account_config(app, {address, std::nullopt, std::nullopt});
}

lib::Status use_account_server(const app_state::AppState& app, std::string_view url) {
  // With no usable file the loaded address is the default one, so choosing the default server then
  // writes nothing.
  if (load_account_config(app).server_url == stored_server_address(url)) return {};
  return set_account_server(app, url);
}

json read_account_status(const app_state::AppState& app) {
  const AccountConfig config = load_account_config(app);
  return json{{"server_url", config.server_url},
              {"signed_in", sign_in_token(app, config).has_value()},
              {"email", optional_text(config.email)},
              {"name", optional_text(config.name)}};
}

lib::Result<json> account_status(app_state::AppState& app, const lib::Args&) { return read_account_status(app); }

lib::Result<json> account_set_server(app_state::AppState& app, const lib::Args& args) {
  if (auto set = set_account_server(app, args.text("url")); !set) return set.failure();
  return json(nullptr);
}

}  // namespace account
