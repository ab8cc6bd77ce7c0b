#pragma once
// The online account on this computer: "account.json" in the data folder says
// which account server the application talks to and who is signed in there.
// The sign-in token is never in the file (see sign_in.hpp). Every reader loads
// the file afresh; nothing caches it.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app_state/command.hpp"
#include "lib/result.hpp"

namespace app_state {
class AppState;
}

namespace account {

struct AccountConfig {
  std::string server_url;            // as stored; no trailing "/" when written here
  std::optional<std::string> email;  // none: nobody is signed in
  std::optional<std::string> name;
};

// The built-in account servers. Requests meant for staging go to production.
extern const char* const kDefaultServerUrl;
extern const char* const kStagingServerUrl;

inline constexpr const char* kServerMustBeHttpsText = "The server address must start with https://";

// The path of "account.json", or the resolver's failure.
lib::Result<std::filesystem::path> account_config_path(const app_state::AppState& app);

// Never fails: a missing or unusable file (wrong types, a repeated key,
// anything after the object) gives the default server and no e-mail.
AccountConfig load_account_config(const app_state::AppState& app);

// Replaces the whole file (folders made first); the failure is the file
// system's text.
lib::Status save_account_config(const app_state::AppState& app, const AccountConfig& config);

// The file's text: the three keys in order, two-space indented, no newline after.
std::string account_config_text(const AccountConfig& config);

// The prefix of every request URL: the stored address without trailing "/",
// with the staging server replaced by production.
std::string server_base_url(const AccountConfig& config);

// An absolute https address with a host, and no user name, password, query
// or fragment (a bare "?" or "#" counts). A port and a path are allowed.
bool is_https_server_url(std::string_view text);

// "{e-mail} at {server_url}" of the signed-in account, or none.
std::optional<std::string> account_identity(const AccountConfig& config);
std::optional<std::string> account_identity(const app_state::AppState& app);

// The address as it is stored: white space trimmed, every trailing "/" removed.
std::string stored_server_address(std::string_view url);

// Points this computer at another account server; an address that is not
// https changes nothing. The file is rewritten without e-mail and name, which
// signs this computer out (its token no longer matches the identity).
lib::Status set_account_server(const app_state::AppState& app, std::string_view url);

// The server chosen on the command line: like set_account_server, but the file
// is left alone when it already names that server, so starting again with the
// same address keeps the sign-in.
lib::Status use_account_server(const app_state::AppState& app, std::string_view url);

// {server_url, signed_in, email, name}: signed in when the file's account has a token.
nlohmann::ordered_json read_account_status(const app_state::AppState& app);

// The commands: account_status answers {server_url, signed_in, email, name};
// account_set_server is refused from the page by the dispatcher.
lib::Result<nlohmann::ordered_json> account_status(app_state::AppState& app, const lib::Args& args);
lib::Result<nlohmann::ordered_json> account_set_server(app_state::AppState& app, const lib::Args& args);

}  // namespace account
