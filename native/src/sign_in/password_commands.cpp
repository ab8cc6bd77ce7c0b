/*
 * Carries out the commands for a forgotten, reset or changed account password and for setting up
 * the account key pair by hand. The server is sent login keys derived from the typed passwords,
 * while the typed passwords themselves serve here to lock and unlock the key pair. A change
 * gathers the pair first, re-locks it into the same request as the new login key, and touches
 * local state once the server has answered. A reset hands its reply to the shared end of the
 * sign-in.
 */
#include "sign_in/password_commands.hpp"

#include "account/account_config.hpp"
#include "account/login_key.hpp"
#include "account/server.hpp"
#include "account/sign_in.hpp"
#include "app_state/app_state.hpp"
#include "cipher/keyed.hpp"
#include "keys/account_key.hpp"
#include "keys/account_keys.hpp"
#include "keys/set_up.hpp"
#include "lib/text.hpp"
#include "secure/login_holders.hpp"
#include "sign_in/sign_in_commands.hpp"

namespace sign_in {

using json = nlohmann::ordered_json;

namespace {

// An absent text becomes JSON null, so its key stays in the body.
json text_or_none(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }

// The server's locked copy of the pair, opened with the current password:
// a computer without the pair re-locks the server's one. None when there is
// no copy, it doesn't open, or the server can't say.
lib::Result<std::optional<keys::AccountKey>> server_pair_opened_with(app_state::AppState& app, const account::AccountConfig& config,
                                                                     const std::string& token,
                                                                     std::string_view password) {
  auto reply = account::server_json(app, config, "GET", "/api/me/keys", token, nullptr);
  if (!reply) return reply.failure();
  // An error status counts as having no pair, so the change goes on without one. A request that
  // fails outright is returned as a failure instead and stops the change.
  if (!account::is_success_status(reply->status)) return std::optional<keys::AccountKey>();
  auto opened = keys::unlock_account_keys(keys::read_account_keys(reply->value), password);
  // The x25519 part decides whether there is a pair at all; the post-quantum part is added when it
  // opened too.
  if (!opened.x25519) return std::optional<keys::AccountKey>();
  keys::AccountKey pair;
  std::copy(opened.x25519->bytes().begin(), opened.x25519->bytes().end(), pair.x25519.begin());
  if (opened.pq) pair.pq = std::move(*opened.pq);
  return std::optional<keys::AccountKey>(std::move(pair));
}

// Puts the pair into the change request itself, so the new login key and the copy locked with the
// new password reach the server together. For a pair without a post-quantum part that key is left
// out of the body, not sent as null.
void add_relocked_pair(json& body, const keys::AccountKey& pair, std::string_view new_password) {
  const keys::AccountKeys locked = keys::lock_account_keys(pair, new_password);
  body["private_key_locked"] = text_or_none(locked.private_key_locked);
  body["private_key_salt"] = text_or_none(locked.private_key_salt);
  if (pair.has_post_quantum()) body["pq_private_key_locked"] = text_or_none(locked.pq_private_key_locked);
}

void wipe_text(std::string& text) { cipher::wipe_bytes(text.data(), text.size()); }

}  // namespace

lib::Result<json> account_forgot_password(app_state::AppState& app, const lib::Args& args) {
  const account::AccountConfig config = account::load_account_config(app);
  const json body = {{"email", std::string(lib::trim_blanks(args.text("email")))}};
  auto reply = account::server_json(app, config, "POST", "/api/auth/forgot-password", std::nullopt, &body);
  if (!reply) return reply.failure();
  if (!account::is_success_status(reply->status)) return lib::fail(account::server_error_text(reply->status, reply->value));
  // Any string is passed on, even an empty one; the default text stands in when "message" is
  // missing or isn't a string.
  if (reply->value.is_object() && reply->value.contains("message") && reply->value["message"].is_string())
    return reply->value["message"];
  return json(kCodeSentText);
}

lib::Result<json> account_reset_password(app_state::AppState& app, const lib::Args& args) {
  const account::AccountConfig loaded = account::load_account_config(app);
  const std::string password = args.text("password");
  // Checked here because the server receives the derived key, from which the length of the typed
  // password can't be seen.
  if (is_too_short_password(password)) return lib::fail(kPasswordTooShortText);
  const std::string email = args.text("email");
  json body = {{"email", std::string(lib::trim_blanks(email))},
               {"reset_code", std::string(lib::trim_blanks(args.text("resetCode")))},
               {"password", account::derive_login_key(app, email, password)},
               {"code", text_or_none(args.optional_text("code"))},
               {"device_name", kDeviceName}};
  auto reply = account::server_json(app, loaded, "POST", "/api/auth/reset-password", std::nullopt, &body);
  // Needs a reference into the body, as wiping a copy would leave the body's text in place. It
  // comes before the reply is looked at, so a failed request is covered too.
  wipe_text(body["password"].get_ref<std::string&>());
  if (!reply) return reply.failure();
  // The typed password goes along because the sign-in's last steps set up the key pair with it.
  return complete_sign_in(app, loaded, *reply, password);
}

lib::Result<json> account_change_password(app_state::AppState& app, const lib::Args& args) {
  const account::AccountConfig config = account::load_account_config(app);
  const auto token = account::sign_in_token(app, config);
  if (!token) return lib::fail(account::kSignInFirstText);
  const std::string current_password = args.text("currentPassword");
  const std::string new_password = args.text("password");

  // This computer's own pair comes first; the server's copy is fetched and opened with the current
  // password when there is none here.
  std::optional<keys::AccountKey> pair = keys::load_account_key(app, config);
  if (!pair) {
    auto opened = server_pair_opened_with(app, config, *token, current_password);
    if (!opened) return opened.failure();
    pair = std::move(*opened);
  }
  // Noted now because the pair is dropped before the request, yet the step after a successful
  // change depends on whether one was found.
  const bool found_pair = pair.has_value();
  if (is_too_short_password(new_password)) return lib::fail(kPasswordTooShortText);

  const std::string email = config.email.value_or("");
  json body = {{"current_password", account::derive_login_key(app, email, current_password)},
               {"password", account::derive_login_key(app, email, new_password)},
               {"code", text_or_none(args.optional_text("code"))}};
  if (pair) add_relocked_pair(body, *pair, new_password);
  // The locked copies are already in the body, so the opened pair needn't stay in memory during
  // the request.
  pair.reset();
  auto reply = account::server_json(app, config, "POST", "/api/me/password", token, &body);
  wipe_text(body["current_password"].get_ref<std::string&>());
  wipe_text(body["password"].get_ref<std::string&>());
  if (!reply) return reply.failure();
  // The server no longer accepts the token, so this computer forgets the sign-in as well; the next
  // attempt then stops at the token check above.
  if (reply->status == 401) {
    account::forget_sign_in(app, config);
    return lib::fail(account::kSignedOutText);
  }
  if (!account::is_success_status(reply->status)) return lib::fail(account::server_error_text(reply->status, reply->value));
  // The server signs the other computers out; this one keeps its token.
  // A computer that had no pair anywhere gets one, locked with the new password.
  if (!found_pair) keys::set_up_account_keys_quietly(app, new_password);
  // The companies protected with the login follow the password, or they
  // would keep opening only with the old one.
  secure::move_login_companies(app, email, current_password, new_password);
  return json(nullptr);
}

lib::Result<json> account_set_up_key(app_state::AppState& app, const lib::Args& args) {
  const account::AccountConfig config = account::load_account_config(app);
  const auto token = account::sign_in_token(app, config);
  if (!token) return lib::fail(account::kSignInFirstText);
  std::optional<std::string> code;
  // A code of nothing but white space counts as not given.
  if (auto typed = args.optional_text("code"); typed && !lib::trim_white_space(*typed).empty())
    code = std::string(lib::trim_white_space(*typed));
  // Without "replace" a pair on the server that nothing here opens is
  // replaced; with replace false the set-up stops and says so first.
  const auto unopened = args.optional_boolean("replace").value_or(true) ? keys::UnopenedServerPart::replace
                                                                       : keys::UnopenedServerPart::keep;
  if (auto done = keys::set_up_account_keys(app, config, *token, args.text("password"), code, unopened); !done)
    return done.failure();
  // A set-up that reported success must also have left a pair that loads on this computer;
  // otherwise the command fails.
  if (!keys::load_account_key(app, config)) return lib::fail(kKeyNotSetUpText);
  return json(nullptr);
}

}  // namespace sign_in
