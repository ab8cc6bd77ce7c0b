/*
 * Takes each request through two stages. First admit picks the route from the request's head,
 * checks the sign-in and the announced body length, and returns either a refusal or an Admitted;
 * handle then parses the body of that Admitted and runs the route's handler. Handlers that check a
 * password or code share the steps in the second half: a check slot is recorded in the store
 * before anything is compared, and ends either removed or turned into a failure. Tokens and mailed
 * codes reach the store as digests only. Time comes from clock_, in milliseconds, for every limit
 * and lifetime.
 */
#include "api/service.hpp"

#include <chrono>
#include <cstdio>

#include "api/input.hpp"
#include "api/texts.hpp"
#include "security/secrets.hpp"
#include "security/totp.hpp"

namespace api {

using json = nlohmann::json;

// Whole milliseconds, the unit the windows and token lifetimes are counted in; only the two-step
// check divides down to seconds.
std::int64_t system_clock_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// What a client may see of its account: the login hash and the two-step secret stay out, and
// two_factor tells only whether the second step is on. Both arms of the last choice are wrapped in
// json because a conditional needs one common type.
json user_json(const store::User& user) {
  return {{"email", user.email},
          {"name", user.name},
          {"two_factor", user.two_factor()},
          {"terms_version", texts::kTermsVersion},
          {"terms_accepted", user.terms_accepted ? json(*user.terms_accepted) : json(nullptr)}};
}

// Gives the text twice, under its field and as the overall message: field "role" with text "T"
// becomes {"errors": {"role": ["T"]}, "message": "T"}.
Reply field_error(const char* field, const std::string& text, int status) {
  return {status, {{"errors", {{field, {text}}}}, {"message", text}}};
}

Reply message_reply(int status, const std::string& text) { return {status, {{"message", text}}}; }

Service::Service(store::Store& store, mail::Mailer& mailer, security::PasswordHasher& hasher, Clock clock,
                 Settings settings)
    : store_(store), mailer_(mailer), hasher_(hasher), clock_(std::move(clock)), settings_(settings) {}

// The table is built once and stays as it is, since admit passes on a route's index and handle
// looks the route up again by it.
const std::vector<Service::Route>& Service::routes() {
  // Each route's most body: none for what only reads; a form's worth for
  // sign-in and the account's own fields; more for key records, and for the
  // lists of invoice lines, pay links and claims. The routes that check a
  // password run in the password lane.
  constexpr std::size_t none = 0;
  constexpr std::size_t form = kLargestForm;
  constexpr std::size_t keys = kLargestKeys;
  constexpr std::size_t list = kLargestList;
  constexpr Lane password = Lane::password;
  // Order matters, because admit takes the first row whose path and method both match. Exact paths
  // must stand before the row ending in "/" that covers them: with POST /api/stripe/ placed
  // higher, POST /api/stripe/claims would end in not_offered.
  static const std::vector<Route> table = {
      {"POST", "/api/auth/login", false, &Service::login, form, password},
      {"POST", "/api/auth/register", false, &Service::register_account, form, password},
      {"POST", "/api/auth/logout", true, &Service::logout, form},
      {"GET", "/api/auth/signup", false, &Service::signup_info, none},
      {"POST", "/api/auth/forgot-password", false, &Service::forgot_password, form},
      {"POST", "/api/auth/reset-password", false, &Service::reset_password, keys, password},
      {"GET", "/api/me", true, &Service::get_me, none},
      {"DELETE", "/api/me", true, &Service::delete_me, form, password},
      {"POST", "/api/me/password", true, &Service::change_password, keys, password},
      {"GET", "/api/me/keys", true, &Service::get_keys, none},
      {"PUT", "/api/me/keys", true, &Service::put_keys, keys, password},
      {"POST", "/api/me/two-factor", true, &Service::start_two_step, form, password},
      {"POST", "/api/me/two-factor/confirm", true, &Service::confirm_two_step, form},
      {"DELETE", "/api/me/two-factor", true, &Service::stop_two_step, form, password},
      {"POST", "/api/terms/accept", true, &Service::accept_terms, form},
      {"POST", "/api/feedback", false, &Service::feedback, keys},
      {"GET", "/api/interest", true, &Service::list_interests, none},
      {"POST", "/api/interest", true, &Service::add_interest, form},
      {"DELETE", "/api/interest/", true, &Service::remove_interest, form},
      {"GET", "/api/bank/", true, &Service::not_offered, none},
      {"POST", "/api/bank/", true, &Service::not_offered, list},
      {"PUT", "/api/bank/", true, &Service::not_offered, list},
      {"PATCH", "/api/bank/", true, &Service::not_offered, list},
      {"DELETE", "/api/bank/", true, &Service::not_offered, list},
      {"POST", "/api/tax/calculate", true, &Service::calculate_tax, list},
      {"GET", "/api/stripe/status", true, &Service::payments_status, none},
      {"POST", "/api/stripe/connect", true, &Service::payments_connect, form},
      {"DELETE", "/api/stripe/connection", true, &Service::payments_disconnect, form},
      {"PUT", "/api/stripe/links", true, &Service::put_pay_links, list},
      {"POST", "/api/stripe/activity", true, &Service::payments_activity, form},
      {"POST", "/api/stripe/claims", true, &Service::claim_payments, list},
      {"POST", "/api/stripe/claims/done", true, &Service::finish_payment_claims, list},
      {"GET", "/api/stripe/", true, &Service::not_offered, none},
      {"POST", "/api/stripe/", true, &Service::not_offered, list},
      {"PUT", "/api/stripe/", true, &Service::not_offered, list},
      {"DELETE", "/api/stripe/", true, &Service::not_offered, list},
      {"GET", "/api/sync/", true, &Service::sync_get, none},
      {"POST", "/api/sync/", true, &Service::sync_post, form},
      {"PUT", "/api/sync/", true, &Service::sync_put, form},
      {"PATCH", "/api/sync/", true, &Service::sync_patch, form},
      {"DELETE", "/api/sync/", true, &Service::sync_delete, form},
      {"POST", "/api/invitations/accept", true, &Service::accept_invitation, form},
  };
  return table;
}

namespace {

// Whether `route` serves `path`, and what follows it for a route ending in "/".
std::optional<std::string> route_tail(const std::string& route, const std::string& path) {
  if (route.back() != '/') return route == path ? std::optional<std::string>("") : std::nullopt;
  // The path must be longer than the route: "/api/sync/acme" gives the tail "acme", but
  // "/api/sync/" alone matches nothing.
  if (path.size() > route.size() && path.compare(0, route.size(), route) == 0) return path.substr(route.size());
  return std::nullopt;
}

// A JSON body's bounds: nesting no deeper than any route's fields go, and no
// more values than the longest list a route takes (2,000 invoice lines of a
// few fields each). With them the parsed value's memory is a small multiple
// of the body's length, however the body is built.
constexpr int kDeepestJson = 16;
// That is 32,768 values, or about 16 for each of 2,000 lines.
constexpr std::size_t kMostJsonValues = 32 * 1024;

}  // namespace

// One sync route serves many kinds of request, so its limit depends on the method and the tail,
// not on the table's figure. Elsewhere a most_body of 0 means the route takes no body.
Service::BodyRule Service::body_rule(const Route& route, const std::string& tail) {
  if (std::string_view(route.path) == "/api/sync/") return sync_body_rule(route.method, tail);
  return {route.most_body == 0 ? BodyUse::none : BodyUse::json, route.most_body};
}

// Works from the head and the announced length alone, so a refusal needs no body. The result holds
// either the Admitted or the reply to send, not both.
Service::Admission Service::admit(Request head, std::uint64_t body_length) {
  const auto& table = routes();
  std::optional<std::size_t> found;
  bool path_known = false;
  std::string tail;
  // A path match with another method doesn't end the search, as a later row may have the right
  // one. If none does, path_known turns the answer from 404 into 405: PUT /api/auth/login is known
  // but wrong.
  for (std::size_t i = 0; i < table.size(); ++i) {
    auto matched = route_tail(table[i].path, head.path);
    if (!matched) continue;
    path_known = true;
    if (head.method == table[i].method) {
      found = i;
      tail = std::move(*matched);
      break;
    }
  }
  if (!found)
    return {std::nullopt,
            path_known ? message_reply(405, texts::kWrongMethod) : message_reply(404, texts::kNoSuchRoute)};
  const Route& route = table[*found];
  const BodyRule rule = body_rule(route, tail);
  // The head is moved in here, so from this line on the request must be read through admitted.
  Admitted admitted{std::move(head), *found, std::move(tail), std::nullopt, rule.use, route.lane};
  // The sign-in comes before the body's length: a signed-out computer learns
  // that it is, whatever it sends.
  try {
    if (route.needs_token) {
      admitted.caller = caller_of(admitted.request.authorization);
      if (!admitted.caller) return {std::nullopt, message_reply(401, texts::kSignInAgain)};
    } else if (!admitted.request.authorization.empty()) {
      // Feedback takes a token when there is one; one that has ended just
      // makes it anonymous.
      admitted.caller = caller_of(admitted.request.authorization);
    }
  } catch (const std::exception& error) {
    // Looking up the token reads the store, which can throw; the client then gets a plain 500 and
    // the details go to the log.
    std::fprintf(stderr, "%s %s failed: %s\n", admitted.request.method.c_str(), admitted.request.path.c_str(),
                 error.what());
    return {std::nullopt, message_reply(500, texts::kServerProblem)};
  }
  // Asked before the size check, which would also refuse a body where the most is 0, but with the
  // less fitting text that it is too large.
  if (body_length > 0 && rule.use == BodyUse::none) return {std::nullopt, message_reply(413, texts::kTakesNoBody)};
  if (body_length > rule.most) return {std::nullopt, message_reply(413, texts::kTooLarge)};
  return {std::move(admitted), std::nullopt};
}

// Returns a reply only to refuse. An empty body is accepted and leaves call.body as the empty
// object handle put there, so handlers can look up fields without checking for a body first.
std::optional<Reply> Service::read_json_body(Admitted& admitted, Call& call) {
  const std::string& text = admitted.request.body;
  if (text.empty()) return std::nullopt;
  // The bounds are checked on the raw text, before the parser builds anything from it.
  if (!within_json_bounds(text, kDeepestJson, kMostJsonValues)) return message_reply(400, texts::kBodyNotJson);
  // With false as the last argument the parser returns a discarded value instead of throwing. That
  // value isn't an object, so the next check refuses malformed text as well as arrays and bare
  // values.
  call.body = json::parse(text, nullptr, false);
  if (!call.body.is_object()) return message_reply(400, texts::kBodyNotJson);
  return std::nullopt;
}

// Expects an Admitted that admit returned, with the body since filled in: the route index and the
// caller are used without being checked again.
Reply Service::handle(Admitted& admitted) {
  const Route& route = routes()[admitted.route];
  Call call{admitted.request, json::object(), admitted.caller, admitted.tail};
  if (auto refused = read_json_body(admitted, call)) return *refused;
  try {
    // An exception from a handler ends here as a 500, so handlers can let store errors pass
    // through.
    return (this->*(route.handler))(call);
  } catch (const std::exception& error) {
    // The error names what failed (a database message, never a value sent).
    std::fprintf(stderr, "%s %s failed: %s\n", admitted.request.method.c_str(), admitted.request.path.c_str(),
                 error.what());
    return message_reply(500, texts::kServerProblem);
  }
}

// Passes the same window and token lifetime that check_slot and caller_of count with, so that
// cleaning up and checking agree on what has ended.
void Service::forget_expired() { store_.forget_expired(clock_(), kWindowMs, settings_.token_lifetime_ms); }

// --- Shared steps ------------------------------------------------------------------

std::optional<Service::Caller> Service::caller_of(const std::string& authorization) {
  static const std::string kBearer = "Bearer ";
  // The scheme must be written exactly "Bearer " and be followed by at least one character; any
  // other header counts as no token.
  if (authorization.size() <= kBearer.size() || authorization.compare(0, kBearer.size(), kBearer) != 0)
    return std::nullopt;
  const std::string digest = security::token_digest(authorization.substr(kBearer.size()));
  // A token's last use is written at most this often: enough to keep the
  // lifetime exact to a few percent without a write on every request.
  const std::int64_t touch_every = std::min<std::int64_t>(60'000, settings_.token_lifetime_ms / 20);
  // The interval between writes is a twentieth of the lifetime, but at most a minute: a 10-minute
  // lifetime gives 30 seconds, and from 20 minutes up it stays at 60 seconds.
  auto user = store_.user_of_token(digest, clock_(), settings_.token_lifetime_ms, touch_every);
  if (!user) return std::nullopt;
  return Caller{std::move(*user), digest};
}

// A slot that ends without failed() takes its event back, so a check that passed doesn't count
// against the account. A null store_ means there is nothing left to take back.
Service::CheckSlot::~CheckSlot() {
  if (!store_) return;
  // An exception leaving a destructor would end the program, so it is caught and logged here.
  try {
    store_->remove_event(event_);
  } catch (const std::exception& error) {
    // The check then counts as a failure until the window passes: the safe
    // side of a limit.
    std::fprintf(stderr, "Couldn't remove a finished sign-in check: %s\n", error.what());
  }
}

// Turns the running check into a lasting failure. Clearing store_ afterwards keeps the destructor
// from removing that event, and makes a second call do nothing.
void Service::CheckSlot::failed() {
  if (!store_) return;
  store_->change_event(event_, store::EventKind::failed_check);
  store_ = nullptr;
}

// Gives leave for one password or code check, or nothing when a limit is reached. Callers must
// keep the slot until the outcome is known and call failed() on a wrong answer, since letting it
// go counts as a pass.
std::optional<Service::CheckSlot> Service::check_slot(const std::string& account, const std::string& address) {
  const std::int64_t now = clock_();
  const std::int64_t since = now - kWindowMs;
  // This check isn't recorded yet, hence >= here, while the account's count below includes it and
  // uses >.
  if (store_.events_of_address(store::EventKind::failed_check, address, since) >= kFailuresPerAddress)
    return std::nullopt;
  // Recorded before counting so that checks running at the same time see each other; counting
  // first would let a burst of them all through. If the account's limit then refuses this one, the
  // slot's destructor removes its event again.
  CheckSlot slot(store_, store_.record_event(store::EventKind::running_check, account, address, now));
  // The count includes this check: the eleventh check of an account is refused.
  if (store_.checks_of_account(account, since) > kFailuresPerAccount) return std::nullopt;
  return slot;
}

// The shape of the code decides what it is checked as: six digits are taken for an authenticator
// code, the rest for a backup code. Blank input is reported as missing, not wrong, so callers can
// ask for a code without counting a failure.
Service::StepCheck Service::check_second_step(const store::User& user, const std::string& typed) {
  // Authenticator apps show the code as "123 456"; people may type it so.
  std::string code;
  for (char c : typed)
    if (c != ' ') code += c;
  if (code.empty()) return StepCheck::missing;
  if (code.size() == 6 && code.find_first_not_of("0123456789") == std::string::npos) {
    auto secret = security::from_base32(user.totp_secret.value_or(""));
    if (!secret) return StepCheck::wrong;
    // The time-based code works in seconds, while clock_ gives milliseconds.
    auto step = security::totp_matching_step(*secret, code, clock_() / 1000);
    // A matching code isn't enough: the store must also let this user claim its time step.
    return step && store_.claim_totp_step(user.id, *step) ? StepCheck::passed : StepCheck::wrong;
  }
  auto backup = security::normalized_backup_code(code);
  if (!backup) return StepCheck::wrong;
  return store_.use_backup_code(user.id, security::backup_code_digest(user.id, *backup), clock_())
             ? StepCheck::passed
             : StepCheck::wrong;
}

std::optional<Reply> Service::confirm_identity(const Call& call, const char* password_field) {
  const store::User& user = call.caller->user;
  auto slot = check_slot(user.email, call.request.address);
  if (!slot) return message_reply(429, texts::kTooManyTries);
  auto login_key = text_field(call.body, password_field);
  // A missing password counts as a failed check just like a wrong one. The second step is looked
  // at only after the password is right, so the answer tells nothing about a code sent with a
  // wrong password.
  if (!login_key || !hasher_.verify(user.login_hash, *login_key)) {
    slot->failed();
    return field_error(password_field, texts::kNotYourPassword);
  }
  if (!user.two_factor()) return std::nullopt;
  return second_step_refusal(user, trimmed_field(call.body, "code"), *slot);
}

// A missing code leaves the slot alone, so being asked for the code costs no try; only a wrong one
// is recorded as a failure.
std::optional<Reply> Service::second_step_refusal(const store::User& user, const std::string& code, CheckSlot& slot) {
  switch (check_second_step(user, code)) {
    case StepCheck::passed:
      return std::nullopt;
    case StepCheck::missing:
      return field_error("code", texts::kEnterTwoStepCode);
    case StepCheck::wrong:
      slot.failed();
      return field_error("code", texts::kWrongTwoStepCode);
  }
  return std::nullopt;
}

// With use_up false a right code stays stored for a later call, though this look still spends one
// of its tries.
bool Service::code_is_right(std::int64_t user_id, store::CodePurpose purpose, const std::string& typed, bool use_up) {
  // The try is spent before the comparison, so a wrong guess has its cost whatever follows.
  // Nothing comes back when the store has no code to offer within the window and the tries.
  auto stored = store_.spend_code_try(user_id, purpose, clock_() - kWindowMs, kCodeTries);
  if (!stored || !security::same_text(security::digest_code(typed, stored->salt), stored->digest)) return false;
  // Removal names the digest just compared, and its result decides: if the store reports nothing
  // removed, the code is not accepted.
  return !use_up || store_.remove_code(user_id, purpose, stored->digest);
}

namespace {

// Every purpose but confirm_email gets the reset wording, so a new purpose needs a branch of its
// own. The 15 minutes are plain text and must be kept in step with kWindowMs, which code_is_right
// uses as the code's age limit.
mail::Message code_message(const std::string& to, store::CodePurpose purpose, const std::string& code) {
  if (purpose == store::CodePurpose::confirm_email)
    return {to, "Confirm your email for Wendrosil",
            "Enter this code in Wendrosil to confirm your email address. It works for 15 minutes.\n"
            "If you didn't create a Wendrosil account, you can ignore this email.",
            code};
  return {to, "Your Wendrosil password reset code",
          "Enter this code in Wendrosil to set a new password. It works for 15 minutes.\n"
          "If you didn't ask for it, you can ignore this email: your password stays as it is.",
          code};
}

}  // namespace

// Returns nothing either way, so a caller can't tell from it whether a mail went out or the limit
// held it back.
void Service::send_code(const store::User& user, store::CodePurpose purpose, const std::string& address) {
  const std::int64_t now = clock_();
  // Asking again and again must not turn the server into a way of flooding
  // someone's mailbox: past the limit the newest code stays the one to use.
  if (store_.events_of_account(store::EventKind::code_mail, user.email, now - kWindowMs) >= kCodeMailsPerAccount) {
    std::fprintf(stderr, "An account asked for more codes than the limit; no e-mail sent.\n");
    return;
  }
  const std::string code = security::new_six_digit_code();
  const security::SaltedDigest digest = security::digest_code(code);
  // The store gets salt and digest, and the code itself goes only into the mail. Storing comes
  // before sending, so a code that arrives can already be checked, and the mail is counted towards
  // the limit even if sending fails.
  store_.put_code(user.id, purpose, {digest.salt, digest.digest}, now);
  store_.record_event(store::EventKind::code_mail, user.email, address, now);
  mailer_.send(code_message(user.email, purpose, code));
}

// Checks nothing itself, so call it only once the password and any second step have passed. The
// reply is the one place the token appears in clear: the store receives the digest that caller_of
// later computes from the header.
Reply Service::signed_in(const store::User& user, const json& body) {
  const std::string token = security::new_token();
  store_.add_token(security::token_digest(token), user.id, clean_text(text_field(body, "device_name").value_or(""), 100),
                   clock_());
  return {200, {{"token", token}, {"user", user_json(user)}}};
}

}  // namespace api
