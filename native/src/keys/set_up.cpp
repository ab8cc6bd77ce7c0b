/*
 * Brings the server's copy of the account key pair and this computer's keyring item to one pair. A
 * round reads the server's copy, plans which pair to settle on, uploads it if the server lacks
 * something or holds it under a lock this password doesn't open, and then writes the keyring. The
 * order matters: the keyring is written after the server has accepted the pair, so a refused or
 * conflicting upload leaves this computer's item as it was. A conflict discards the plan and
 * repeats the round once.
 */
#include "keys/set_up.hpp"

#include <cstdio>

#include "account/login_key.hpp"
#include "account/sign_in.hpp"
#include "app_state/app_state.hpp"
#include "keys/account_key.hpp"
#include "keys/account_keys.hpp"
#include "platform/keyring.hpp"

namespace keys {

using json = nlohmann::ordered_json;

namespace {

constexpr const char* kKeysRoute = "/api/me/keys";

bool is_success_reply(long status) { return status >= 200 && status <= 299; }

// An absent part is sent as an explicit null, so the body has the same eight keys whatever the
// pair holds.
json text_or_null(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }

// The body of PUT "/api/me/keys", its keys in sorted order.
json upload_body(const AccountKeys& locked, const std::string& login_key, const std::optional<std::string>& code,
                 bool replace) {
  // ordered_json keeps insertion order, so the rows themselves must stay sorted. The "password"
  // value is the derived login key, not the password as typed.
  return {{"code", text_or_null(code)},
          {"password", login_key},
          {"pq_private_key_locked", text_or_null(locked.pq_private_key_locked)},
          {"pq_public_key", text_or_null(locked.pq_public_key)},
          {"private_key_locked", text_or_null(locked.private_key_locked)},
          {"private_key_salt", text_or_null(locked.private_key_salt)},
          {"public_key", text_or_null(locked.public_key)},
          {"replace", replace}};
}

// The pair a round settles on, and whether the server must be told.
struct Plan {
  // Starts without an ML-KEM part; choose_post_quantum fills it in.
  AccountKey pair;
  bool replace = false;  // false only when the server had no keys at all
  bool upload = false;
};

Plan new_pair(bool replace) { return {make_account_key(), replace, true}; }

lib::Failure kept_server_pair() { return lib::fail(std::string(kNewKeysPrefix) + kKeptServerPairText); }

// This computer's pair, kept only when it is the server's (same public key).
std::optional<AccountKey> matching_local_key(const app_state::AppState& app, const account::AccountConfig& config,
                                             const std::string& server_public_key) {
  // A local pair with another public key counts as none: uploading it would replace the server's
  // pair with an unrelated one.
  auto local = load_account_key(app, config);
  if (local && public_key_base64(*local) != server_public_key) local.reset();
  return local;
}

// The ML-KEM part: the server's when it opens, else this computer's when it
// is the server's (or the server has none), else a new one.
lib::Status choose_post_quantum(Plan& plan, const AccountKeys& server, UnlockedParts& opened,
                                std::optional<AccountKey>& local, UnopenedServerPart unopened) {
  // A differing local ML-KEM part is emptied here, so the has_post_quantum test below fails for it
  // and it is never uploaded. When the server has no ML-KEM key there is nothing to differ from,
  // and the local part stays a candidate.
  if (local && local->has_post_quantum() && server.pq_public_key &&
      *server.pq_public_key != encapsulation_key_base64(local->pq))
    cipher::SecretBytes().swap(local->pq);  // the old buffer is wiped as it goes
  if (opened.pq) {
    // Leaves upload as it is: this part already opens with the password, but the X25519 part may
    // have asked for an upload.
    plan.pair.pq = std::move(*opened.pq);
  } else if (local && local->has_post_quantum()) {
    plan.pair.pq = local->pq;
    plan.upload = true;
  } else {
    // Refuses only if the server has an ML-KEM key that would be lost. Where it has none, even the
    // quiet set-up adds one.
    if (server.pq_public_key && unopened == UnopenedServerPart::keep) return kept_server_pair();
    plan.pair.pq = make_ml_kem_key();
    plan.upload = true;
  }
  return {};
}

lib::Result<Plan> plan_round(const app_state::AppState& app, const account::AccountConfig& config, const AccountKeys& server,
                             std::string_view password, UnopenedServerPart unopened) {
  if (!server.public_key) return new_pair(false);
  // The two parts open independently, so one may be present without the other.
  UnlockedParts opened = unlock_account_keys(server, password);
  std::optional<AccountKey> local = matching_local_key(app, config, *server.public_key);
  Plan plan;
  plan.replace = true;
  if (opened.x25519) {
    std::copy(opened.x25519->bytes().begin(), opened.x25519->bytes().end(), plan.pair.x25519.begin());
  } else if (local) {
    // The server holds this key under a lock the password didn't open, so it has to be sent again
    // under the new lock.
    plan.pair.x25519 = local->x25519;
    plan.upload = true;
  } else {
    // Neither the password nor this computer opens the server's pair.
    if (unopened == UnopenedServerPart::keep) return kept_server_pair();
    // Both parts are made afresh, even if the server's ML-KEM part did open.
    return new_pair(true);
  }
  if (auto chosen = choose_post_quantum(plan, server, opened, local, unopened); !chosen) return chosen.failure();
  return plan;
}

// A conflict is reported through conflicted with a successful status, because the caller answers
// it with another round. Other replies outside 200 to 299 become failures.
lib::Status upload(app_state::AppState& app, const account::AccountConfig& config, AccountKeysRoutes& routes, const Plan& plan,
                   std::string_view password, const std::optional<std::string>& code, bool& conflicted) {
  const AccountKeys locked = lock_account_keys(plan.pair, password);
  std::string login_key = account::derive_login_key(app, config.email.value_or(""), password);
  auto reply = routes.put_keys(upload_body(locked, login_key, code, plan.replace));
  // Done before the reply is examined, so none of the returns below can skip it.
  cipher::wipe_bytes(login_key.data(), login_key.size());
  if (!reply) return reply.failure();
  conflicted = reply->status == 409;
  if (conflicted || is_success_reply(reply->status)) return {};
  const std::string text = account::server_error_text(reply->status, reply->value);
  // The prefix tells the caller to ask for a code, so it is added only when none was given. A
  // wrong code gets the server's sentence alone.
  if (account::asks_for_code(reply->value) && !code) return lib::fail("[code] " + text);
  return lib::fail(text);
}

lib::Status keep_on_this_computer(const app_state::AppState& app, const account::AccountConfig& config, const AccountKey& pair) {
  auto entry = account_key_entry(app, config);
  if (!entry) return entry.failure();
  const cipher::SecretText value = account_key_value(pair);
  std::string text(value.begin(), value.end());
  auto written = platform::write_keyring_item(*entry, text);
  // Wipes the plain copy of the private key before the result is checked, so a failed write
  // doesn't leave it behind.
  cipher::wipe_bytes(text.data(), text.size());
  if (!written)
    return lib::fail("Couldn't save the account key to the " + std::string(platform::kKeyringName) + ": " +
                     written.error());
  return {};
}

}  // namespace

lib::Result<account::JsonReply> ServerAccountKeysRoutes::get_keys() {
  return account::server_json(app_, config_, "GET", kKeysRoute, token_, nullptr);
}

lib::Result<account::JsonReply> ServerAccountKeysRoutes::put_keys(const json& body) {
  return account::server_json(app_, config_, "PUT", kKeysRoute, token_, &body);
}

lib::Status set_up_account_keys(app_state::AppState& app, const account::AccountConfig& config, AccountKeysRoutes& routes,
                                std::string_view password, const std::optional<std::string>& code,
                                UnopenedServerPart unopened) {
  // With replies 409 then 200 the second round's pair is kept; with 409 twice the loop ends and
  // the failure below is returned. Each round reads the server again, as the earlier plan rests on
  // a copy that has since changed.
  for (int round = 1; round <= 2; ++round) {
    auto reply = routes.get_keys();
    if (!reply) return reply.failure();
    if (!is_success_reply(reply->status))
      return lib::fail(account::server_error_text(reply->status, reply->value));
    auto plan = plan_round(app, config, read_account_keys(reply->value), password, unopened);
    if (!plan) return plan.failure();
    if (plan->upload) {
      bool conflicted = false;
      if (auto sent = upload(app, config, routes, *plan, password, code, conflicted); !sent) return sent;
      // Another computer uploaded meanwhile: start again from its copy.
      if (conflicted) continue;
    }
    // Also reached without an upload: a computer that opened the server's copy still has to store
    // it. If this write fails, the server already has the pair, and a later set-up can fetch it
    // with the password.
    return keep_on_this_computer(app, config, plan->pair);
  }
  return lib::fail(kTwiceConflictedText);
}

lib::Status set_up_account_keys(app_state::AppState& app, const account::AccountConfig& config, const std::string& token,
                                std::string_view password, const std::optional<std::string>& code,
                                UnopenedServerPart unopened) {
  ServerAccountKeysRoutes routes(app, config, token);
  return set_up_account_keys(app, config, routes, password, code, unopened);
}

void set_up_account_keys_quietly(app_state::AppState& app, std::string_view password) {
  const account::AccountConfig config = account::load_account_config(app);
  const auto token = account::sign_in_token(app, config);
  // Not being signed in is no failure here, so nothing is printed.
  if (!token) return;
  ServerAccountKeysRoutes routes(app, config, *token);
  // No code can be given at this point, so an account that needs one for the upload ends with the
  // "[code]" failure on standard error.
  auto done = set_up_account_keys(app, config, routes, password, std::nullopt, UnopenedServerPart::keep);
  if (!done) std::fprintf(stderr, "Wendrosil account keys: %s\n", done.error().c_str());
}

}  // namespace keys
