#pragma once
// Setting up this computer's account key pair: bringing the server's copy
// ("/api/me/keys") and this computer's keyring item to one pair after a
// sign-in, a password change or an explicit set-up. The server copy wins when
// the password opens it; this computer's pair is uploaded again, locked with
// the password, when only it matches; a server copy without an ML-KEM part
// gets one. Only an explicit set-up may replace a server pair that neither
// the password nor this computer can open: whatever was sealed to that pair
// can't be opened with its replacement.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "account/account_config.hpp"
#include "account/server.hpp"
#include "lib/result.hpp"

namespace app_state {
class AppState;
}

namespace keys {

inline constexpr const char* kTwiceConflictedText =
    "Couldn't set up this account's keys. Sign in again to try once more.";
// A set-up that may not replace the server's pair stops when neither the
// password nor this computer opens it; its failure text begins with this
// prefix, so the account screen can say what new keys would mean and offer them.
inline constexpr const char* kNewKeysPrefix = "[new-keys] ";
inline constexpr const char* kKeptServerPairText =
    "Your account's keys on the server don't open with this password, and this computer doesn't have them.";

// The two requests set-up makes, GET and PUT "/api/me/keys", each answering
// the reply or the failure to get one.
class AccountKeysRoutes {
 public:
  virtual ~AccountKeysRoutes() = default;
  virtual lib::Result<account::JsonReply> get_keys() = 0;
  virtual lib::Result<account::JsonReply> put_keys(const nlohmann::ordered_json& body) = 0;
};

// The routes on the account server the file names, signed with the token.
class ServerAccountKeysRoutes : public AccountKeysRoutes {
 public:
  ServerAccountKeysRoutes(const app_state::AppState& app, account::AccountConfig config, std::string token)
      : app_(app), config_(std::move(config)), token_(std::move(token)) {}
  lib::Result<account::JsonReply> get_keys() override;
  lib::Result<account::JsonReply> put_keys(const nlohmann::ordered_json& body) override;

 private:
  const app_state::AppState& app_;
  account::AccountConfig config_;
  std::string token_;
};

// What to do with a server part that neither opens with the password nor
// matches this computer's key.
enum class UnopenedServerPart {
  replace,  // make a new one (the explicit set-up: the user asked for it)
  keep,     // stop and change nothing (the quiet set-up after a sign-in)
};

// One reconciliation of at most two rounds (a 409 to the upload starts over).
// A failure is one sentence; "[code] " before it asks for the two-step code.
lib::Status set_up_account_keys(app_state::AppState& app, const account::AccountConfig& config, AccountKeysRoutes& routes,
                                std::string_view password, const std::optional<std::string>& code,
                                UnopenedServerPart unopened);

// The explicit set-up with the stored sign-in token.
lib::Status set_up_account_keys(app_state::AppState& app, const account::AccountConfig& config, const std::string& token,
                                std::string_view password, const std::optional<std::string>& code,
                                UnopenedServerPart unopened);

// After a sign-in or a password change: with a sign-in token, a set-up that
// never replaces a server part; a failure is a line on standard error only.
void set_up_account_keys_quietly(app_state::AppState& app, std::string_view password);

}  // namespace keys
