#pragma once
// A stand-in of the card processor's REST API for tests (a test double: the
// processor is another company's service), plain HTTP on 127.0.0.1. It
// answers the endpoints the online-payment routes use from the fixtures in
// server/testing/fixtures/processor/, checks the secret key, makes ids for
// what is created, and records every request.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace httplib {
class Server;
}

namespace server_testing {

struct ProcessorRequest {
  std::string method;
  std::string path;                          // without the query
  std::multimap<std::string, std::string> fields;  // the query's or the form's
  std::string authorization;
  std::string account;  // the Stripe-Account header, empty when none

  std::string field(const std::string& name) const;
};

class ProcessorStandIn {
 public:
  static constexpr const char* kKey = "sk_test_standin_51Hx";

  ProcessorStandIn();
  ~ProcessorStandIn();
  ProcessorStandIn(const ProcessorStandIn&) = delete;
  ProcessorStandIn& operator=(const ProcessorStandIn&) = delete;

  // "http://127.0.0.1:{port}"
  const std::string& url() const { return url_; }

  // A fixture file's JSON.
  static nlohmann::json fixture(const std::string& name);

  // What GET /v1/accounts/{id} answers (the id is kept as asked).
  void set_account(nlohmann::json account);
  // The balance transactions GET /v1/balance_transactions lists, any order.
  void set_transactions(nlohmann::json transactions);
  // Answers the next request to `path` with this status and error message.
  void refuse_next(const std::string& path, int status, const std::string& message);

  std::vector<ProcessorRequest> requests() const;
  std::vector<ProcessorRequest> requests_to(const std::string& method, const std::string& path_start) const;

 private:
  std::pair<int, nlohmann::json> answer(const ProcessorRequest& request);
  nlohmann::json transactions_page(const ProcessorRequest& request) const;

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  std::string url_;
  mutable std::mutex mutex_;
  std::vector<ProcessorRequest> requests_;
  nlohmann::json account_;
  nlohmann::json transactions_;
  std::map<std::string, std::pair<int, std::string>> refusals_;
  int made_ = 0;
};

}  // namespace server_testing
