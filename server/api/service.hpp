#pragma once
// The account server's routes, apart from HTTP itself: a request comes in as
// method, path, body text, client address and Authorization header, and goes
// out as a status and a JSON body. The listener (http/) puts it on the wire.
//
// What every route shares lives here: finding the route, reading the body,
// the bearer token, the rate limits, the checks of a password and a
// two-step code, and handing out tokens. The routes themselves are in
// auth_routes.cpp (signing in, up and out, resets), me_routes.cpp (the
// signed-in account), other_routes.cpp (feedback, interests, what this
// server doesn't offer), sales_routes.cpp (sales tax) and payment_routes.cpp
// (online payments through the card processor).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "mail/mailer.hpp"
#include "security/passwords.hpp"
#include "store/store.hpp"
#include "stripe/client.hpp"
#include "tax/rate_table.hpp"

namespace api {

// Milliseconds since 1970. Tests move it forward instead of waiting.
using Clock = std::function<std::int64_t()>;
std::int64_t system_clock_ms();

struct Request {
  std::string method;
  std::string path;  // without the query
  std::string body;
  std::string address;        // the client's IP address
  std::string authorization;  // the Authorization header, empty when none
  std::map<std::string, std::string> query;  // the query's fields, decoded
};

struct Reply {
  int status = 200;
  nlohmann::json body;  // null: no body
  // Bytes to stream instead of a JSON body, with their count, and headers.
  std::shared_ptr<store::SnapshotReader> bytes = nullptr;
  std::int64_t bytes_size = 0;
  std::map<std::string, std::string> headers = {};
};

// What a route does with a request's body: none taken, JSON read whole up to
// the route's limit, or bytes handed to the store piece by piece as they
// arrive (a snapshot).
enum class BodyUse { none, json, stream };
// Which pool of request threads runs a route: the few that may check a
// password (an Argon2id hash holds a processor and its memory for a while)
// apart from the rest, so a burst of sign-ins never keeps other requests
// waiting.
enum class Lane { general, password };

// The largest body a request may have: snapshots are streamed and may be
// large; a push carries up to a few hundred change sets; lists (invoice
// lines, pay links) are middling; everything else is small.
inline constexpr std::size_t kLargestSnapshot = 4ULL * 1024 * 1024 * 1024;
inline constexpr std::size_t kLargestPush = 64 * 1024 * 1024;
inline constexpr std::size_t kLargestList = 256 * 1024;
inline constexpr std::size_t kLargestKeys = 64 * 1024;
inline constexpr std::size_t kLargestForm = 16 * 1024;

struct Settings {
  std::int64_t token_lifetime_ms = 30LL * 24 * 3600 * 1000;
  // The operator's sales-tax rates; none: the server doesn't offer them.
  const tax::RateTable* tax_rates = nullptr;
  // The card processor, reached with the operator's key; none: online
  // payments are never connected.
  const stripe::Client* payments = nullptr;
  // Where the processor sends people back after setting their account up
  // (its `return_url`), and where it sends them when the set-up link has
  // expired (`refresh_url`).
  std::string payments_return_url;
  std::string payments_refresh_url;
};

// The limits, and the window they are counted in.
inline constexpr std::int64_t kWindowMs = 15 * 60 * 1000;
inline constexpr int kFailuresPerAccount = 10;
inline constexpr int kFailuresPerAddress = 30;
inline constexpr int kCodeTries = 5;
inline constexpr int kCodeMailsPerAccount = 5;
inline constexpr int kFeedbackPerAddress = 20;

class Service {
 public:
  Service(store::Store& store, mail::Mailer& mailer, security::PasswordHasher& hasher, Clock clock,
          Settings settings);

  // The signed-in caller of a route that needs a token.
  struct Caller {
    store::User user;
    std::string token_digest;
  };
  // A request whose route, sign-in and body length have passed, waiting for
  // its body (when it takes one) and then its answer.
  struct Admitted {
    Request request;  // `body` filled in once read
    std::size_t route = 0;
    std::string tail;  // what follows a route that ends in "/"
    std::optional<Caller> caller;
    BodyUse body = BodyUse::none;
    Lane lane = Lane::general;
  };
  struct Admission {
    std::optional<Admitted> admitted;
    std::optional<Reply> refusal;
  };
  // The checks made before a byte of the body is read: the route and
  // method, the sign-in token (a read of the store), then the body's length
  // against the route's own limit. `head` has no body yet.
  Admission admit(Request head, std::uint64_t body_length);
  // The route's answer, once the body (a JSON route's) is in the request.
  Reply handle(Admitted& admitted);

  // A snapshot on its way in (a route whose body is BodyUse::stream): the
  // writer its pieces go to, or why it is refused before any is read.
  struct Upload {
    std::unique_ptr<store::SnapshotWriter> writer;
    std::int64_t company_id = 0;
    std::int64_t seq = 0;
    std::optional<Reply> refusal;
  };
  Upload begin_upload(Admitted& admitted);
  // The answer once every byte reached the writer.
  Reply finish_upload(Upload& upload);

  // The processor's return and refresh addresses, once the server's own
  // address is known (before it serves).
  void set_payment_pages(std::string return_url, std::string refresh_url) {
    settings_.payments_return_url = std::move(return_url);
    settings_.payments_refresh_url = std::move(refresh_url);
  }

  // Clears expired tokens, codes and counted events (run now and then).
  void forget_expired();

 private:
  struct Call {
    const Request& request;
    nlohmann::json body;  // an object (empty when the request had none)
    std::optional<Caller> caller;
    std::string tail;  // what follows a route that ends in "/"
  };
  using Handler = Reply (Service::*)(Call&);
  struct Route {
    const char* method;
    const char* path;  // ending in "/": every path below it
    bool needs_token;
    Handler handler;
    std::size_t most_body;  // 0: the route takes no body
    Lane lane = Lane::general;
  };
  static const std::vector<Route>& routes();
  // What the route does with a body and the most it takes; the shared
  // companies' routes decide by what follows "/api/sync/" (sync_routes.cpp).
  struct BodyRule {
    BodyUse use;
    std::size_t most;
  };
  static BodyRule body_rule(const Route& route, const std::string& tail);
  static BodyRule sync_body_rule(const std::string& method, const std::string& tail);

  // auth_routes.cpp
  Reply login(Call& call);
  Reply register_account(Call& call);
  Reply logout(Call& call);
  Reply signup_info(Call& call);
  Reply forgot_password(Call& call);
  Reply reset_password(Call& call);
  // me_routes.cpp
  Reply get_me(Call& call);
  Reply delete_me(Call& call);
  Reply change_password(Call& call);
  Reply get_keys(Call& call);
  Reply put_keys(Call& call);
  Reply start_two_step(Call& call);
  Reply confirm_two_step(Call& call);
  Reply stop_two_step(Call& call);
  Reply accept_terms(Call& call);
  // other_routes.cpp
  Reply feedback(Call& call);
  Reply list_interests(Call& call);
  Reply add_interest(Call& call);
  Reply remove_interest(Call& call);
  Reply not_offered(Call& call);
  // sales_routes.cpp
  Reply calculate_tax(Call& call);
  // payment_routes.cpp
  Reply payments_status(Call& call);
  Reply payments_connect(Call& call);
  Reply payments_disconnect(Call& call);
  Reply put_pay_links(Call& call);
  Reply payments_activity(Call& call);
  Reply claim_payments(Call& call);
  Reply finish_payment_claims(Call& call);
  // The company's connection that a payment route acts on, when the caller
  // may act on it; otherwise the refusal.
  struct Connected {
    std::optional<store::PaymentConnection> connection;
    std::optional<Reply> refusal;
  };
  Connected payment_connection_for(const Call& call, bool must_exist);

  // sync_routes.cpp: shared companies, their change sets and snapshots
  Reply sync_get(Call& call);
  Reply sync_post(Call& call);
  Reply sync_put(Call& call);
  Reply sync_patch(Call& call);
  Reply sync_delete(Call& call);
  // One request about one company: the route's segments after the company
  // reference, and the caller's place in the company.
  struct CompanyCall {
    Call& call;
    std::vector<std::string> rest;
    store::Membership member;
  };
  // The caller's place in the company the path names, or the refusal.
  struct Reached {
    std::optional<CompanyCall> company;
    std::optional<Reply> refusal;
  };
  Reached reach_company(Call& call);
  Reply list_companies(Call& call);
  Reply share_company(Call& call);
  Reply register_device(CompanyCall& call);
  Reply list_devices(CompanyCall& call);
  Reply free_device(CompanyCall& call);
  Reply pull_changes(CompanyCall& call);
  Reply push_changes(CompanyCall& call);
  Reply download_snapshot(CompanyCall& call);
  // people_routes.cpp: people, invitations and the company key's copies
  Reply list_people(CompanyCall& call);
  Reply change_role(CompanyCall& call);
  Reply remove_person(CompanyCall& call);
  Reply invite(CompanyCall& call);
  Reply cancel_invitation(CompanyCall& call);
  Reply put_my_key(CompanyCall& call);
  Reply give_key(CompanyCall& call);
  Reply keys_needed(CompanyCall& call);
  Reply accept_invitation(Call& call);

  // --- Shared steps (service.cpp)
  std::optional<Caller> caller_of(const std::string& authorization);
  // The call of an admitted request, its JSON body read; a refusal when the
  // body isn't a JSON object within the reader's bounds.
  std::optional<Reply> read_json_body(Admitted& admitted, Call& call);

  // A check of an account's password or code, counted while it runs: the
  // account's limit counts running checks as failures, so checks running at
  // once (in this process or another) can never together go past it. It
  // becomes a failure when `failed()` is called; otherwise it is removed
  // when it goes. (The address's limit counts finished failures only, so
  // many people behind one address can sign in at the same moment.)
  class CheckSlot {
   public:
    CheckSlot(store::Store& store, std::int64_t event) : store_(&store), event_(event) {}
    CheckSlot(CheckSlot&& other) noexcept : store_(other.store_), event_(other.event_) { other.store_ = nullptr; }
    CheckSlot& operator=(CheckSlot&&) = delete;
    ~CheckSlot();
    void failed();

   private:
    store::Store* store_;
    std::int64_t event_;
  };
  // A slot for checking this account's password or code from this address;
  // none when the account or the address is past its limit.
  std::optional<CheckSlot> check_slot(const std::string& account, const std::string& address);
  enum class StepCheck { passed, missing, wrong };
  // Checks a two-step code or backup code of an account that has two-step
  // sign-in on; a code that passes is used up.
  StepCheck check_second_step(const store::User& user, const std::string& code);
  // For routes that change the signed-in account: its password in
  // `password_field` and, with two-step sign-in on, a code; a refusal, or
  // none when both passed.
  std::optional<Reply> confirm_identity(const Call& call, const char* password_field);
  // The answer to a two-step check that didn't pass (`slot` counts it when
  // the code was wrong); none when it passed.
  std::optional<Reply> second_step_refusal(const store::User& user, const std::string& code, CheckSlot& slot);
  // Whether `typed` is the account's newest code for `purpose`; used up when
  // it is and `use_up`.
  bool code_is_right(std::int64_t user_id, store::CodePurpose purpose, const std::string& typed, bool use_up);
  // E-mails the account a new code for `purpose` (within the e-mail limit).
  void send_code(const store::User& user, store::CodePurpose purpose, const std::string& address);
  // A new token for the account, answered with the account.
  Reply signed_in(const store::User& user, const nlohmann::json& body);

  store::Store& store_;
  mail::Mailer& mailer_;
  security::PasswordHasher& hasher_;
  Clock clock_;
  Settings settings_;
};

// The account as the client reads it (GET /api/me's `user`).
nlohmann::json user_json(const store::User& user);

// Refusals in the form the client reads: {"errors": {field: [text]},
// "message": text}, or {"message": text}.
Reply field_error(const char* field, const std::string& text, int status = 422);
Reply message_reply(int status, const std::string& text);

}  // namespace api
