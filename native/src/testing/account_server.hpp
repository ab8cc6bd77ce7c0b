#pragma once
// A stand-in account server for tests: HTTPS on loopback with a throwaway
// self-signed certificate made when it starts (the test trusts it through the
// CA file the server writes). It answers the sales-tax and online-payment
// routes from fixtures, and records every request it gets.
#include <filesystem>
#include <deque>
#include <functional>
#include <optional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace httplib {
class SSLServer;
}

namespace testing_support {

struct RecordedRequest {
  std::string method;
  std::string path;           // with its query, as sent
  std::string authorization;  // the Authorization header, empty when none
  std::string content_type;
  std::string body;
};

// A reply of a route handler added to the stand-in.
struct StandInReply {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;
};

// Answers a request it knows (none: not one of its routes); `email` is the
// signed-in caller's, none for a request without a live token.
using StandInRoutes =
    std::function<std::optional<StandInReply>(const RecordedRequest& request, const std::optional<std::string>& email)>;

class StandInAccountServer {
 public:
  StandInAccountServer();
  ~StandInAccountServer();
  StandInAccountServer(const StandInAccountServer&) = delete;
  StandInAccountServer& operator=(const StandInAccountServer&) = delete;

  // "https://127.0.0.1:{port}"
  std::string url() const;
  // The server's certificate as PEM, for --account-server-ca and CURLOPT_CAINFO.
  const std::filesystem::path& ca_file() const { return ca_file_; }

  // Answers "{method} {route}" (the path without its query) with this status
  // and body text from now on, in place of the built-in fixture.
  void answer(const std::string& method, const std::string& route, int status, std::string body);

  // Answers the next "{method} {route}" request only, before any other
  // answer; several calls queue up in order.
  void answer_once(const std::string& method, const std::string& route, int status, std::string body);

  std::vector<RecordedRequest> requests() const;

  // Routes of another stand-in (the sync routes), asked after the answers
  // set above and before the built-in fixtures.
  void add_routes(StandInRoutes routes);

  // A token for the account, as its sign-in would hand out.
  std::string issue_token(const std::string& email);

  // An account that "/api/auth/login" signs in: the password is checked as its
  // login key; with a code, the sign-in asks for it first. Each sign-in hands
  // out a new token; "/api/auth/logout" ends it, and a request with an ended
  // token is answered 401. "/api/auth/register" adds an account.
  void add_user(const std::string& email, const std::string& password, const std::string& name,
                const std::string& code = "");

  // The account key pair "/api/me/keys" keeps for a user, as the object GET
  // answers (its five values, null when the server has none). PUT takes the
  // login key as "password" and the two-step code when the account has one;
  // with "replace" false it refuses (409) when the user has keys already.
  nlohmann::ordered_json user_keys(const std::string& email) const;
  void set_user_keys(const std::string& email, nlohmann::ordered_json keys);

 private:
  std::pair<int, std::string> reply_for(const RecordedRequest& request);

  std::filesystem::path folder_;
  std::filesystem::path ca_file_;
  std::unique_ptr<httplib::SSLServer> server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<RecordedRequest> requests_;
  std::vector<StandInRoutes> routes_;
  std::optional<std::string> caller_of(const RecordedRequest& request) const;
  bool has_set_answer(const RecordedRequest& request) const;
  std::map<std::string, std::pair<int, std::string>> answers_;
  std::map<std::string, std::deque<std::pair<int, std::string>>> next_answers_;
  struct User {
    std::string login_key;
    std::string name;
    std::string code;
  };
  std::map<std::string, User> users_;  // by normalised e-mail
  std::map<std::string, std::string> token_owners_;  // "Bearer {token}" to normalised e-mail
  std::map<std::string, nlohmann::ordered_json> user_keys_;
  std::vector<std::string> ended_tokens_;
  int tokens_issued_ = 0;
  std::pair<int, std::string> auth_reply(const std::string& route, const RecordedRequest& request,
                                         const nlohmann::ordered_json& body);
  std::pair<int, std::string> keys_reply(const RecordedRequest& request, const nlohmann::ordered_json& body);
};

// The built-in answer of POST /api/tax/calculate: every line of the request
// taxed at its destination state's fixture rate (VA 5.3%, TX 8.25%, CA 7.25%;
// other states 0), under that state.
nlohmann::ordered_json tax_calculation_fixture(const nlohmann::ordered_json& request);

}  // namespace testing_support
