// Signing in, signing up, signing out and resetting a forgotten password.
#include "api/input.hpp"
#include "api/service.hpp"
#include "api/texts.hpp"
#include "security/secrets.hpp"

namespace api {

using json = nlohmann::json;

namespace {

// The longest login key taken: the client's is 44 characters; anything far
// longer is not a login key and would only cost hashing time.
constexpr std::size_t kLongestLoginKey = 1024;

// Gives none for a key that is missing, not text, empty or over 1024 bytes. register_account and
// reset_password answer that with a field error, while login treats it as a wrong password.
std::optional<std::string> login_key_of(const json& body) {
  auto key = text_field(body, "password");
  if (!key || key->empty() || key->size() > kLongestLoginKey) return std::nullopt;
  return key;
}

}  // namespace

Reply Service::login(Call& call) {
  const std::string email = normalized_email(text_field(call.body, "email").value_or(""));
  const std::string& address = call.request.address;
  auto slot = check_slot(email, address);
  if (!slot) return message_reply(429, texts::kTooManyTries);

  auto login_key = login_key_of(call.body);
  auto user = email.empty() ? std::nullopt : store_.user_by_email(email);
  bool right = false;
  // An unknown address or an unusable key still goes through the hasher and then gets the same
  // reply as a wrong password. Returning early instead would let the speed of the answer show
  // which addresses have accounts.
  if (user && login_key)
    right = hasher_.verify(user->login_hash, *login_key);
  else
    hasher_.spend_as_verify(login_key.value_or(""));
  if (!right) {
    slot->failed();
    return field_error("email", texts::kWrongEmailOrPassword);
  }

  // `right` can be true only when `user` is set, so `user` is dereferenced without a test from
  // here on. That the address is unconfirmed is told only to someone who gave the right password.
  if (!user->email_confirmed) {
    const std::string email_code = trimmed_field(call.body, "email_code");
    // A missing code is a request for one rather than a wrong guess, so it isn't reported to the
    // slot as a failure.
    if (email_code.empty()) {
      // Signing in without the code asks for a new one ("Send a new code").
      send_code(*user, store::CodePurpose::confirm_email, address);
      return field_error("email_code", texts::kEnterEmailCode);
    }
    if (!code_is_right(user->id, store::CodePurpose::confirm_email, email_code, true)) {
      slot->failed();
      return field_error("email_code", texts::kWrongEmailCode);
    }
    store_.confirm_email(user->id);
    user->email_confirmed = true;
  }

  if (user->two_factor())
    if (auto refused = second_step_refusal(*user, trimmed_field(call.body, "code"), *slot)) return *refused;
  return signed_in(*user, call.body);
}

Reply Service::register_account(Call& call) {
  const std::string email = normalized_email(text_field(call.body, "email").value_or(""));
  if (!plausible_email(email)) return field_error("email", texts::kEnterValidEmail);
  auto name = clean_text(text_field(call.body, "name").value_or(""), 200);
  if (!name) return field_error("name", texts::kEnterName);
  auto login_key = login_key_of(call.body);
  if (!login_key) return field_error("password", texts::kEnterPassword);

  auto existing = store_.user_by_email(email);
  // Only a confirmed account blocks the address: a sign-up whose e-mail was never confirmed can be
  // made again. The store may still give no id below, and then the reply is the same.
  if (existing && existing->email_confirmed) return field_error("email", texts::kAlreadyRegistered);
  const std::int64_t now = clock_();
  auto id = store_.add_unconfirmed_user(email, *name, hasher_.hash(*login_key), now);
  if (!id) return field_error("email", texts::kAlreadyRegistered);

  const auto terms = clean_text(text_field(call.body, "terms_version").value_or(""), 32);
  const auto accepted = call.body.find("accept_terms");
  // Acceptance counts only as a JSON true together with a usable version. "true" as text or the
  // number 1 records nothing, and the sign-up goes on without it.
  if (terms && accepted != call.body.end() && accepted->is_boolean() && accepted->get<bool>())
    store_.accept_terms(*id, *terms, "sign-up", clean_text(text_field(call.body, "app_version").value_or(""), 64),
                        now);
  auto user = store_.user_by_id(*id);
  if (user) send_code(*user, store::CodePurpose::confirm_email, call.request.address);
  return {200, {{"verify_email", true}}};
}

Reply Service::logout(Call& call) {
  store_.remove_token(call.caller->token_digest);
  return {204, nullptr};
}

Reply Service::signup_info(Call&) { return {200, {{"invite_required", false}}}; }

Reply Service::forgot_password(Call& call) {
  // The same answer whether or not the address has an account: the form
  // must not tell strangers who has one.
  const std::string email = normalized_email(text_field(call.body, "email").value_or(""));
  if (plausible_email(email)) {
    if (auto user = store_.user_by_email(email))
      send_code(*user, store::CodePurpose::reset_password, call.request.address);
  }
  return {200, json::object()};
}

Reply Service::reset_password(Call& call) {
  const std::string email = normalized_email(text_field(call.body, "email").value_or(""));
  auto login_key = login_key_of(call.body);
  if (!login_key) return field_error("password", texts::kEnterPassword);
  auto slot = check_slot(email, call.request.address);
  if (!slot) return message_reply(429, texts::kTooManyTries);

  auto user = email.empty() ? std::nullopt : store_.user_by_email(email);
  const std::string reset_code = trimmed_field(call.body, "reset_code");
  // The code stays usable until the whole reset passes, so a second try
  // with the two-step code needs no new e-mail.
  if (!user || reset_code.empty() ||
      !code_is_right(user->id, store::CodePurpose::reset_password, reset_code, false)) {
    slot->failed();
    return field_error("reset_code", texts::kWrongResetCode);
  }
  if (user->two_factor())
    if (auto refused = second_step_refusal(*user, trimmed_field(call.body, "code"), *slot)) return *refused;
  store_.reset_login(user->id, hasher_.hash(*login_key));
  // Having the mailed code shows that the address is the user's, so a reset also serves an account
  // that never confirmed it. Set on this copy for signed_in.
  user->email_confirmed = true;
  return signed_in(*user, call.body);
}

}  // namespace api
