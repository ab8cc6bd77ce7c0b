#pragma once
// The online account as far as opening companies needs it: who is signed in,
// read from "account.json" in the data folder. (Signing in comes with the
// online account itself.)
#include <optional>
#include <string>

namespace lib {
class App;
}

namespace company {

struct AccountConfig {
  std::string server_url;
  std::optional<std::string> email;  // none: nobody is signed in
  std::optional<std::string> name;
};

// The built-in account server, used while "account.json" is missing or unusable.
extern const char* const kDefaultServerUrl;

// Never fails: a missing or unusable file gives the default server, no e-mail.
AccountConfig load_account_config(const lib::App& app);

// "{e-mail} at {server_url}" of the signed-in account, or none.
std::optional<std::string> account_identity(const AccountConfig& config);
std::optional<std::string> account_identity(const lib::App& app);

}  // namespace company
