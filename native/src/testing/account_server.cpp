/*
 * Runs an HTTPS server inside the test process and answers its requests from data the test has
 * set. One handler records each request, then looks for an answer in a fixed order: answers set
 * for that method and path, then added routes, then the built-in replies chosen by reply_for. The
 * sign-in and key routes keep users, tokens and keys in maps that later requests read, so a token
 * from one reply works in the next. The handler runs on the server's threads while the test calls
 * the public methods, so those maps are read and written under mutex_. That mutex isn't recursive:
 * a method that locks it must not be called by code that holds it.
 */
#include "testing/account_server.hpp"

#include <httplib.h>

#include <cstdio>
#include <stdexcept>

#include "account/login_key.hpp"
#include "testing/temp_home.hpp"
#include "testing/listen_in_background.hpp"
#include "testing/test_certificate.hpp"

namespace testing_support {

using json = nlohmann::ordered_json;

namespace {

// Parts per million keep the rates whole: 82'500 on 10,000 cents comes to 825. States are compared
// exactly, so "tx" gets 0.
long fixture_rate_ppm(const std::string& state) {
  if (state == "VA") return 53'000;
  if (state == "TX") return 82'500;
  if (state == "CA") return 72'500;
  return 0;
}

// What the online-payment routes answer until a test says otherwise.
std::pair<int, std::string> stripe_fixture(const std::string& method, const std::string& route, const json& body) {
  if (method == "GET" && route == "/api/stripe/status")
    return {200, R"({"connected":true,"configured":true,"display_name":"Acme","livemode":false,)"
                 R"("charges_enabled":true,"connected_at":1746000000,"error":null})"};
  if (method == "POST" && route == "/api/stripe/connect") return {200, R"({"url":"https://connect.example/onboard"})"};
  if (method == "DELETE" && route == "/api/stripe/connection") return {204, ""};
  if (method == "PUT" && route == "/api/stripe/links") {
    json links = json::array();
    // dump() writes the id as JSON text, so the number 7 gives an address ending in /i/7. A link
    // without an id gets null in both places.
    for (const auto& link : body.value("links", json::array()))
      links.push_back({{"invoice_id", link.value("invoice_id", json())},
                       {"url", "https://pay.example/i/" + link.value("invoice_id", json()).dump()},
                       {"status", "open"}});
    return {200, json{{"links", links}}.dump()};
  }
  if (method == "POST" && route == "/api/stripe/activity")
    return {200, R"({"items":[],"links":[],"balance":{"available_cents":0,"pending_cents":0,"payouts":[]},)"
                 R"("complete":true,"until":null})"};
  // Grants whatever was asked for by echoing the items; a body without items gets an empty array.
  if (method == "POST" && route == "/api/stripe/claims")
    return {200, json{{"granted", body.value("items", json::array())}}.dump()};
  if (method == "POST" && route == "/api/stripe/claims/done") return {200, "{}"};
  return {404, R"({"message":"No such route."})"};
}

}  // namespace

json tax_calculation_fixture(const json& request) {
  // The request must be a JSON object, since value() throws on anything else; reply_for passes an
  // empty object for a body that isn't one. A missing destination or state reads as an empty
  // state, taxed at 0.
  const std::string state = request.value("destination", json::object()).value("state", "");
  json lines = json::array();
  for (const auto& line : request.value("lines", json::array()))
    lines.push_back({{"index", line.value("index", 0)}, {"rate_ppm", fixture_rate_ppm(state)}});
  return {{"state", state}, {"lines", lines}};
}

// The order matters: the certificate files must exist before SSLServer loads them, the handlers
// are in place before listening starts, and the port is bound before the thread runs, so url() is
// right once the constructor returns. Both checks throw while there is no thread yet to join.
StandInAccountServer::StandInAccountServer() : folder_(make_temp_dir("account-server")) {
  const auto key_file = folder_ / "key.pem";
  ca_file_ = folder_ / "cert.pem";
  make_test_certificate(key_file, ca_file_);
  server_ = std::make_unique<httplib::SSLServer>(ca_file_.c_str(), key_file.c_str());
  if (!server_->is_valid()) throw std::runtime_error("the stand-in account server couldn't load its certificate");

  // Captures this, so the object must outlive every running handler; the destructor sees to that
  // by joining the thread first.
  auto handle = [this](const httplib::Request& request, httplib::Response& response) {
    RecordedRequest recorded{request.method, request.target, request.get_header_value("Authorization"),
                             request.get_header_value("Content-Type"), request.body};
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(recorded);
    }
    if (!has_set_answer(recorded)) {
      std::vector<StandInRoutes> routes;
      {
        std::lock_guard lock(mutex_);
        // Copied so that the routes run without the lock held. A route may then call back into
        // methods that take it, such as issue_token, without a deadlock.
        routes = routes_;
      }
      const auto caller = caller_of(recorded);
      // Asked in the order they were added; the first one that returns a reply ends the search.
      for (const auto& route : routes)
        if (auto reply = route(recorded, caller)) {
          response.status = reply->status;
          for (const auto& [name, value] : reply->headers) response.set_header(name, value);
          if (!reply->body.empty()) response.set_content(reply->body, reply->content_type);
          return;
        }
    }
    auto [status, body] = reply_for(recorded);
    response.status = status;
    if (!body.empty()) response.set_content(body, "application/json");
  };
  // A pattern that matches every path, so unknown ones are recorded too and get the 404 of
  // reply_for.
  const char* any = ".*";
  server_->Get(any, handle);
  server_->Post(any, handle);
  server_->Put(any, handle);
  server_->Patch(any, handle);
  server_->Delete(any, handle);
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("the stand-in account server couldn't listen");
  thread_ = testing_support::listen_in_background(*server_);
}

StandInAccountServer::~StandInAccountServer() {
  // stop() makes the listening loop return, and only then can the join finish. The folder goes
  // last, and the error_code form keeps a failed removal from throwing out of the destructor.
  server_->stop();
  if (thread_.joinable()) thread_.join();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::string StandInAccountServer::url() const { return "https://127.0.0.1:" + std::to_string(port_); }

void StandInAccountServer::answer(const std::string& method, const std::string& route, int status, std::string body) {
  std::lock_guard lock(mutex_);
  // The key is the method, one space and the path without its query, the same form has_set_answer
  // and reply_for build. A second call for the same key replaces the first.
  answers_[method + " " + route] = {status, std::move(body)};
}

void StandInAccountServer::answer_once(const std::string& method, const std::string& route, int status,
                                       std::string body) {
  std::lock_guard lock(mutex_);
  next_answers_[method + " " + route].emplace_back(status, std::move(body));
}

std::vector<RecordedRequest> StandInAccountServer::requests() const {
  // Returns a copy made under the lock, as the handler may be adding to the list meanwhile.
  std::lock_guard lock(mutex_);
  return requests_;
}

void StandInAccountServer::add_routes(StandInRoutes routes) {
  std::lock_guard lock(mutex_);
  routes_.push_back(std::move(routes));
}

std::string StandInAccountServer::issue_token(const std::string& email) {
  std::lock_guard lock(mutex_);
  // The counter is shared with auth_reply, so no token is handed out twice.
  const std::string token = "stand-in-token-" + std::to_string(++tokens_issued_);
  // Stored with its "Bearer " prefix so that the Authorization header can be looked up as it came.
  token_owners_["Bearer " + token] = account::normalized_email(email);
  return token;
}

std::optional<std::string> StandInAccountServer::caller_of(const RecordedRequest& request) const {
  std::lock_guard lock(mutex_);
  // Ended tokens are checked first because logging out leaves their entry in token_owners_.
  for (const auto& ended : ended_tokens_)
    if (request.authorization == ended) return std::nullopt;
  auto owner = token_owners_.find(request.authorization);
  if (owner == token_owners_.end()) return std::nullopt;
  return owner->second;
}

bool StandInAccountServer::has_set_answer(const RecordedRequest& request) const {
  // Without a '?' find gives npos and substr keeps the whole path; "/api/x?page=2" becomes
  // "/api/x".
  const std::string key = request.method + " " + request.path.substr(0, request.path.find('?'));
  std::lock_guard lock(mutex_);
  auto queued = next_answers_.find(key);
  // A queue stays in the map after its last answer is taken, so an empty one must count as no
  // answer.
  return (queued != next_answers_.end() && !queued->second.empty()) || answers_.contains(key);
}

void StandInAccountServer::add_user(const std::string& email, const std::string& password, const std::string& name,
                                    const std::string& code) {
  std::lock_guard lock(mutex_);
  // Keeps the login key, not the password, because that is what sign-in requests are compared
  // with. Adding the same address again replaces the account.
  users_[account::normalized_email(email)] = {account::login_key(email, password), name, code};
}

// Handles logout and signup first; register and every other route under /api/auth/ end in a new
// token, the latter after a login check. Holds the lock throughout, so it reads the maps directly.
std::pair<int, std::string> StandInAccountServer::auth_reply(const std::string& route, const RecordedRequest& request,
                                                             const json& body) {
  std::lock_guard lock(mutex_);
  if (route == "/api/auth/logout") {
    ended_tokens_.push_back(request.authorization);
    return {204, ""};
  }
  if (route == "/api/auth/signup") return {200, R"({"invite_required":false})"};
  const std::string email = body.value("email", "");
  const std::string key = account::normalized_email(email);
  if (route == "/api/auth/register") {
    if (users_.contains(key)) return {422, R"({"errors":{"email":["That email already has an account."]}})"};
    // The "password" of the body is stored as sent, so it must already be the login key. The empty
    // code means no two-step sign-in.
    users_[key] = {body.value("password", ""), body.value("name", ""), ""};
  } else {
    auto user = users_.find(key);
    if (user == users_.end() || user->second.login_key != body.value("password", ""))
      return {422, R"({"errors":{"password":["That email and password don't match."]}})"};
    // Compared as JSON, so a missing code (null) or the number 123456 doesn't match the string
    // "123456". This comes after the password check, so a wrong password is reported first.
    const json code = body.value("code", json());
    if (!user->second.code.empty() && code != json(user->second.code))
      return {422, R"({"errors":{"code":["Enter the code from your authenticator app."]}})"};
  }
  const std::string token = "stand-in-token-" + std::to_string(++tokens_issued_);
  token_owners_["Bearer " + token] = key;
  return {200, json{{"token", token}, {"user", {{"email", email}, {"name", users_[key].name}}}}.dump()};
}

namespace {

constexpr const char* kAccountKeyNames[] = {"public_key", "private_key_locked", "private_key_salt", "pq_public_key",
                                            "pq_private_key_locked"};

json no_account_keys() {
  json keys = json::object();
  for (const char* name : kAccountKeyNames) keys[name] = nullptr;
  return keys;
}

}  // namespace

json StandInAccountServer::user_keys(const std::string& email) const {
  std::lock_guard lock(mutex_);
  auto found = user_keys_.find(account::normalized_email(email));
  return found == user_keys_.end() ? no_account_keys() : found->second;
}

void StandInAccountServer::set_user_keys(const std::string& email, json keys) {
  std::lock_guard lock(mutex_);
  // Stored as given, whereas a PUT keeps just the five known names.
  user_keys_[account::normalized_email(email)] = std::move(keys);
}

// GET needs only a known token. PUT checks the password, then the code, then whether keys exist,
// and changes nothing unless all three pass.
std::pair<int, std::string> StandInAccountServer::keys_reply(const RecordedRequest& request, const json& body) {
  std::lock_guard lock(mutex_);
  auto owner = token_owners_.find(request.authorization);
  if (owner == token_owners_.end()) return {401, R"({"message":"Unauthenticated."})"};
  const std::string& email = owner->second;
  auto stored = user_keys_.find(email);
  if (request.method == "GET") return {200, (stored == user_keys_.end() ? no_account_keys() : stored->second).dump()};
  const User& user = users_[email];
  if (body.value("password", json()) != json(user.login_key))
    return {422, R"({"errors":{"password":["That password isn't right."]}})"};
  if (!user.code.empty() && body.value("code", json()) != json(user.code))
    return {422, R"({"errors":{"code":["Enter the code from your authenticator app."]}})"};
  // An entry whose public_key is null counts as having no keys, so the first real PUT needs no
  // "replace".
  const bool has_keys = stored != user_keys_.end() && stored->second.value("public_key", json()).is_string();
  if (has_keys && body.value("replace", json()) != json(true))
    return {409, R"({"message":"This account has keys already."})"};
  json keys = json::object();
  // Builds a whole new set instead of merging: a value missing from the body becomes null even if
  // one was stored before.
  for (const char* name : kAccountKeyNames) keys[name] = body.value(name, json());
  user_keys_[email] = keys;
  return {200, "{}"};
}

std::pair<int, std::string> StandInAccountServer::reply_for(const RecordedRequest& request) {
  const std::string route = request.path.substr(0, request.path.find('?'));
  {
    // The lock ends with this block, since auth_reply and keys_reply take the same mutex.
    std::lock_guard lock(mutex_);
    if (auto queued = next_answers_.find(request.method + " " + route);
        queued != next_answers_.end() && !queued->second.empty()) {
      auto answer = queued->second.front();
      queued->second.pop_front();
      return answer;
    }
    if (auto found = answers_.find(request.method + " " + route); found != answers_.end()) return found->second;
  }
  // Parsing without exceptions: an empty or broken body gives a discarded value, which is not an
  // object, so the handlers below get an empty object instead.
  const json body = json::parse(request.body, nullptr, false);
  if (route.starts_with("/api/auth/")) return auth_reply(route, request, body.is_object() ? body : json::object());
  {
    // Comes after the sign-in routes, so a client still sending an ended token can sign in again.
    std::lock_guard lock(mutex_);
    for (const auto& ended : ended_tokens_)
      if (request.authorization == ended) return {401, R"({"message":"Unauthenticated."})"};
  }
  if (route == "/api/me/keys" && (request.method == "GET" || request.method == "PUT"))
    return keys_reply(request, body.is_object() ? body : json::object());
  if (request.method == "POST" && route == "/api/tax/calculate")
    return {200, tax_calculation_fixture(body.is_object() ? body : json::object()).dump()};
  if (route.starts_with("/api/stripe/")) return stripe_fixture(request.method, route, body.is_object() ? body : json::object());
  return {404, R"({"message":"No such route."})"};
}

}  // namespace testing_support
