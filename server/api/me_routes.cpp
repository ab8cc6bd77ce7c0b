// The signed-in account: reading and deleting it, its password, its key
// record, two-step sign-in and the terms it agreed to.
#include "api/input.hpp"
#include "api/service.hpp"
#include "api/texts.hpp"
#include "security/secrets.hpp"
#include "security/totp.hpp"

namespace api {

using json = nlohmann::json;

namespace {

// The sizes of the key record's parts, decoded: the X25519 public key, its
// secret key sealed with a nonce and a tag, the password key's salt, and the
// ML-KEM-768 encapsulation key and sealed decapsulation key.
constexpr std::size_t kPublicKeyBytes = 32;
// 72 bytes in all, 96 characters of base64.
constexpr std::size_t kLockedKeyBytes = 24 + 32 + 16;
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kPqPublicKeyBytes = 1184;
constexpr std::size_t kPqLockedKeyBytes = 24 + 2400 + 16;

// The field as base64 of exactly `bytes` bytes: the text, none when the
// field is missing or null, or a refusal when it is something else.
struct KeyField {
  // None together with `readable` true means the field wasn't sent; none with `readable` false
  // means it was sent but is unusable. Callers must look at `readable` first.
  std::optional<std::string> text;
  bool readable = true;
};

// Checks the decoded size but hands back the text as it was sent. A salt that decodes to 15 bytes
// is as unreadable as one that isn't base64.
KeyField key_field(const json& body, const char* key, std::size_t bytes) {
  auto found = body.find(key);
  if (found == body.end() || found->is_null()) return {};
  if (!found->is_string()) return {std::nullopt, false};
  const auto decoded = security::from_base64(found->get<std::string>());
  if (!decoded || decoded->size() != bytes) return {std::nullopt, false};
  return {found->get<std::string>(), true};
}

std::optional<store::AccountKeys> account_keys_of(const json& body) {
  const KeyField public_key = key_field(body, "public_key", kPublicKeyBytes);
  const KeyField locked = key_field(body, "private_key_locked", kLockedKeyBytes);
  const KeyField salt = key_field(body, "private_key_salt", kSaltBytes);
  const KeyField pq_public = key_field(body, "pq_public_key", kPqPublicKeyBytes);
  const KeyField pq_locked = key_field(body, "pq_private_key_locked", kPqLockedKeyBytes);
  // Must come before the tests on `text`: two malformed post-quantum fields both have no text, so
  // the pair test below would pass and the record would be kept without them.
  for (const KeyField* field : {&public_key, &locked, &salt, &pq_public, &pq_locked})
    if (!field->readable) return std::nullopt;
  if (!public_key.text || !locked.text || !salt.text) return std::nullopt;
  // The post-quantum halves come together or not at all.
  if (pq_public.text.has_value() != pq_locked.text.has_value()) return std::nullopt;
  return store::AccountKeys{*public_key.text, *locked.text, *salt.text, pq_public.text, pq_locked.text};
}

// The secret halves locked with the new password that a password change may
// carry: none when it carries none; a refusal (`readable` false) when they
// are there but not whole.
struct Relocked {
  std::optional<store::RelockedKeys> keys;
  bool readable = true;
};

Relocked relocked_keys_of(const json& body) {
  const KeyField locked = key_field(body, "private_key_locked", kLockedKeyBytes);
  const KeyField salt = key_field(body, "private_key_salt", kSaltBytes);
  const KeyField pq_locked = key_field(body, "pq_private_key_locked", kPqLockedKeyBytes);
  if (!locked.readable || !salt.readable || !pq_locked.readable) return {std::nullopt, false};
  // Judges which parts came. None of the three means a password change without keys; lock and salt
  // make a whole set, with the post-quantum part optional; a lock without its salt, or the
  // post-quantum part alone, is refused.
  if (!locked.text && !salt.text && !pq_locked.text) return {};
  if (!locked.text || !salt.text) return {std::nullopt, false};
  return {store::RelockedKeys{*locked.text, *salt.text, pq_locked.text}, true};
}

std::optional<std::string> new_login_key_of(const json& body) {
  auto key = text_field(body, "password");
  // The same 1024-byte limit as at sign-in: a longer key accepted here would set a password that
  // login then turns away.
  if (!key || key->empty() || key->size() > 1024) return std::nullopt;
  return key;
}

}  // namespace

Reply Service::get_me(Call& call) { return {200, {{"user", user_json(call.caller->user)}}}; }

Reply Service::delete_me(Call& call) {
  if (auto refused = confirm_identity(call, "password")) return *refused;
  store_.delete_user(call.caller->user.id);
  return {200, json::object()};
}

Reply Service::change_password(Call& call) {
  auto new_login_key = new_login_key_of(call.body);
  if (!new_login_key) return field_error("password", texts::kEnterPassword);
  const Relocked relocked = relocked_keys_of(call.body);
  if (!relocked.readable) return field_error("private_key_locked", texts::kKeysNotReadable);
  // Here "password" holds the new login key, so the old one is read from "current_password". The
  // form of the request is checked first, and nothing is stored until the identity is confirmed.
  if (auto refused = confirm_identity(call, "current_password")) return *refused;
  // Hash and relocked keys go to the store in one call: secret halves locked with the old password
  // would not open with the new one.
  store_.change_login(call.caller->user.id, hasher_.hash(*new_login_key), call.caller->token_digest, relocked.keys,
                      clock_());
  return {200, json::object()};
}

Reply Service::get_keys(Call& call) {
  auto keys = store_.account_keys(call.caller->user.id);
  // An account without a key record isn't an error; the app gets an empty object.
  if (!keys) return {200, json::object()};
  return {200,
          {{"public_key", keys->public_key},
           {"private_key_locked", keys->private_key_locked},
           {"private_key_salt", keys->private_key_salt},
           {"pq_public_key", keys->pq_public_key ? json(*keys->pq_public_key) : json(nullptr)},
           {"pq_private_key_locked", keys->pq_private_key_locked ? json(*keys->pq_private_key_locked) : json(nullptr)}}};
}

Reply Service::put_keys(Call& call) {
  auto keys = account_keys_of(call.body);
  if (!keys) return field_error("public_key", texts::kKeysNotReadable);
  if (auto refused = confirm_identity(call, "password")) return *refused;
  const auto replace = call.body.find("replace");
  // Anything but a JSON true, a missing field included, means not replacing; a refusal by the
  // store then becomes the 409.
  const bool replacing = replace != call.body.end() && replace->is_boolean() && replace->get<bool>();
  if (!store_.put_account_keys(call.caller->user.id, *keys, replacing, clock_()))
    return message_reply(409, texts::kKeysExist);
  return {200, json::object()};
}

Reply Service::start_two_step(Call& call) {
  const store::User& user = call.caller->user;
  if (user.two_factor()) return message_reply(422, texts::kTwoStepOnAlready);
  if (auto refused = confirm_identity(call, "password")) return *refused;
  const std::string secret = security::to_base32(security::random_bytes(security::kTotpSecretBytes));
  // The secret is only pending: the second step is turned on in confirm_two_step, once a code made
  // from it has matched.
  store_.set_pending_totp(user.id, secret);
  return {200, {{"data", {{"uri", security::totp_uri("Wendrosil", user.email, secret)}, {"secret", secret}}}}};
}

Reply Service::confirm_two_step(Call& call) {
  const store::User& user = call.caller->user;
  const std::string& address = call.request.address;
  if (user.two_factor()) return message_reply(422, texts::kTwoStepOnAlready);
  if (!user.totp_pending_secret) return message_reply(422, texts::kStartTwoStepAgain);
  std::string code;
  // Authenticator apps often show codes in groups, so "123 456" is read as "123456".
  for (char c : trimmed_field(call.body, "code"))
    if (c != ' ') code += c;
  if (code.empty()) return field_error("code", texts::kEnterTwoStepCode);
  auto slot = check_slot(user.email, address);
  if (!slot) return message_reply(429, texts::kTooManyTries);
  auto secret = security::from_base32(*user.totp_pending_secret);
  // clock_ gives milliseconds and the match works in seconds. A pending secret that can't be
  // decoded gives no step and ends as a wrong code.
  auto step = secret ? security::totp_matching_step(*secret, code, clock_() / 1000) : std::nullopt;
  if (!step) {
    slot->failed();
    return field_error("code", texts::kWrongTwoStepCode);
  }
  const std::vector<std::string> codes = security::new_backup_codes();
  std::vector<std::string> digests;
  // The store is given only digests, made from the normalized form of each code and the user's id;
  // the readable codes leave in this reply.
  for (const std::string& shown : codes)
    digests.push_back(security::backup_code_digest(user.id, *security::normalized_backup_code(shown)));
  if (!store_.turn_on_totp(user.id, *user.totp_pending_secret, *step, digests))
    return message_reply(422, texts::kStartTwoStepAgain);
  // `user` was read before the change, so the reply needs a fresh copy; the old one serves only if
  // the account can't be read any more.
  auto updated = store_.user_by_id(user.id);
  return {200, {{"data", {{"recovery_codes", codes}}}, {"user", user_json(updated ? *updated : user)}}};
}

Reply Service::stop_two_step(Call& call) {
  const store::User& user = call.caller->user;
  if (!user.two_factor()) return message_reply(422, texts::kTwoStepOffAlready);
  if (auto refused = confirm_identity(call, "password")) return *refused;
  store_.turn_off_totp(user.id);
  auto updated = store_.user_by_id(user.id);
  return {200, {{"user", user_json(updated ? *updated : user)}}};
}

Reply Service::accept_terms(Call& call) {
  auto version = clean_text(text_field(call.body, "terms_version").value_or(""), 32);
  if (!version) return field_error("terms_version", texts::kSayWhichTerms);
  const std::int64_t user_id = call.caller->user.id;
  // Only the version is required. An unusable `how` or `app_version` is passed on as none and
  // doesn't stop the acceptance.
  store_.accept_terms(user_id, *version, clean_text(text_field(call.body, "how").value_or(""), 32),
                      clean_text(text_field(call.body, "app_version").value_or(""), 64), clock_());
  auto updated = store_.user_by_id(user_id);
  return {200, {{"user", user_json(updated ? *updated : call.caller->user)}}};
}

}  // namespace api
