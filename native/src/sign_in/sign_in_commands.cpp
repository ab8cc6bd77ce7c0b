#include "sign_in/sign_in_commands.hpp"

#include <cstdio>

#include "account/login_key.hpp"
#include "account/sign_in.hpp"
#include "app_state/app_state.hpp"
#include "company/launch.hpp"
#include "company/open.hpp"
#include "keys/account_key.hpp"
#include "keys/set_up.hpp"
#include "lib/text.hpp"
#include "secure/login_holders.hpp"
#include "sync_client/roles.hpp"
#include "you/user_name.hpp"
#include "you/you.hpp"

namespace sign_in {

using json = nlohmann::ordered_json;

namespace {

json text_or_null(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }

std::optional<std::string> text_at(const json& value, const char* pointer) {
  const json::json_pointer where(pointer);
  if (!value.contains(where) || !value.at(where).is_string()) return std::nullopt;
  return value.at(where).get<std::string>();
}

const json* errors_of(const json& reply) {
  if (!reply.is_object()) return nullptr;
  auto errors = reply.find("errors");
  return errors != reply.end() && errors->is_object() ? &*errors : nullptr;
}

bool asks_for(const json& reply, const char* code) {
  const json* errors = errors_of(reply);
  return errors && errors->contains(code) && !errors->contains("email");
}

json sign_in_body(app_state::AppState& app, const lib::Args& args, bool sign_up) {
  const std::string email = args.text("email");
  json body = {{"email", std::string(lib::trim_blanks(email))},
               {"password", account::derive_login_key(app, email, args.text("password"))},
               {"name", text_or_null(args.optional_text("name"))},
               {"invite_code", text_or_null(args.optional_text("inviteCode"))},
               {"code", text_or_null(args.optional_text("code"))},
               {"email_code", text_or_null(args.optional_text("emailCode"))},
               {"device_name", kDeviceName}};
  if (sign_up) {
    const auto terms = args.optional_text("termsVersion");
    body["accept_terms"] = terms.has_value();
    body["terms_version"] = text_or_null(terms);
    body["app_version"] = app.config.version;
  }
  return body;
}

// Fills in the person's name from the account when "you.json" has none.
void fill_in_name(app_state::AppState& app, const std::optional<std::string>& account_name) {
  const auto current = you::you_name(app.folders.data);
  if (current && !lib::trim_blanks(*current).empty()) return;
  if (!account_name) return;
  const std::string name(lib::trim_blanks(*account_name));
  if (name.empty()) return;
  auto written = you::change_you_settings(app.folders.data, [&](json& settings) { settings["name"] = name; });
  if (written) app.events.emit("name-filled", name);
}

// After a sign-in or sign-out the open company may belong to another account:
// then the first recent company the account may open (or the default file)
// opens in its place.
lib::Status recheck_open_company(app_state::AppState& app, bool signed_in) {
  auto open = app_state::company_snapshot(app);
  if (!open || open->backup_path) return {};
  const std::filesystem::path path = open->path;
  const auto capture = company::read_capture_account(path);
  if (!signed_in && company::account_may_open(app, capture.account, capture.shared)) return {};
  auto fallback = company::launch_fallback(app);
  if (!fallback) return fallback.failure();
  if (*fallback == path) return {};
  auto opened = company::open_company(app, *fallback, false);
  if (!opened) return opened.failure();
  app.events.emit("company-switched", nullptr);
  return {};
}

}  // namespace

bool is_too_short_password(std::string_view password) {
  size_t characters = 0;
  for (unsigned char c : password)
    if ((c & 0xC0) != 0x80) ++characters;
  return characters < kPasswordMinCharacters;
}

lib::Result<json> complete_sign_in(app_state::AppState& app, const account::AccountConfig& loaded, const account::JsonReply& reply,
                                   std::string_view password) {
  const json& value = reply.value;
  if (!account::is_success_status(reply.status)) {
    const std::string text = account::server_error_text(reply.status, value);
    if (asks_for(value, "email_code")) return lib::fail(kEmailCodePrefix + text);
    if (asks_for(value, "code")) return lib::fail(kCodePrefix + text);
    return lib::fail(text);
  }
  if (value.is_object() && value.value("verify_email", json()) == json(true)) {
    const auto message = text_at(value, "/message");
    return lib::fail(kEmailCodePrefix + message.value_or("Enter the code we emailed you."));
  }
  const auto token = text_at(value, "/token");
  if (!token) return lib::fail(kNoTokenText);

  const account::AccountConfig signed_in{loaded.server_url, text_at(value, "/user/email"), text_at(value, "/user/name")};
  auto entry = account::sign_in_entry(app, signed_in);
  if (!entry) return entry.failure();
  if (auto stored = platform::write_keyring_item(*entry, *token); !stored)
    return lib::fail("Couldn't save the sign-in to the " + std::string(platform::kKeyringName) + ": " +
                     stored.failure().message);
  account::cache_sign_in_token(signed_in, *token);
  // Roles are per account: none learnt before may answer for this one.
  sync_client::clear_role_cache();
  if (auto saved = account::save_account_config(app, signed_in); !saved) return saved.failure();
  json status = account::read_account_status(app);

  // What follows never makes the sign-in fail. The key set-up writes its
  // failure to standard error.
  keys::set_up_account_keys_quietly(app, password);
  // A password reset or changed elsewhere leaves companies protected with the
  // login on the earlier password: they are marked so they say so.
  if (signed_in.email) secure::note_login_password(app, *signed_in.email, password);
  fill_in_name(app, signed_in.name);
  (void)recheck_open_company(app, true);
  you::update_company_user_name(app);
  return status;
}

lib::Result<json> account_sign_in(app_state::AppState& app, const lib::Args& args) {
  const account::AccountConfig loaded = account::load_account_config(app);
  const bool sign_up = args.optional_text("name").has_value();
  if (sign_up && is_too_short_password(args.text("password"))) return lib::fail(kPasswordTooShortText);

  json body = sign_in_body(app, args, sign_up);
  const char* route = sign_up ? "/api/auth/register" : "/api/auth/login";
  auto reply = account::server_json(app, loaded, "POST", route, std::nullopt, &body);
  if (!reply) return reply.failure();
  // A reply asking for the typed password ("legacy_password") is a refusal
  // like any other: the typed password never leaves this computer, since
  // the account's key pair is locked with it.
  return complete_sign_in(app, loaded, *reply, args.text("password"));
}

lib::Result<json> account_sign_out(app_state::AppState& app, const lib::Args&) {
  const account::AccountConfig config = account::load_account_config(app);
  // The server is told when it can be; this computer signs out either way.
  if (auto token = account::sign_in_token(app, config))
    (void)account::server_json(app, config, "POST", "/api/auth/logout", token, nullptr);
  account::forget_sign_in(app, config);
  sync_client::clear_role_cache();
  if (auto entry = keys::account_key_entry(app, config)) (void)platform::delete_keyring_item(*entry);
  if (auto saved = account::save_account_config(app, {config.server_url, std::nullopt, std::nullopt}); !saved)
    return saved.failure();
  if (auto rechecked = recheck_open_company(app, false); !rechecked) return rechecked.failure();
  return json(nullptr);
}

lib::Result<json> account_signup_info(app_state::AppState& app, const lib::Args&) {
  auto reply = account::server_json(app, account::load_account_config(app), "GET", "/api/auth/signup", std::nullopt, nullptr);
  if (!reply) return reply.failure();
  if (!account::is_success_status(reply->status)) return lib::fail(account::server_error_text(reply->status, reply->value));
  return std::move(reply->value);
}

}  // namespace sign_in
