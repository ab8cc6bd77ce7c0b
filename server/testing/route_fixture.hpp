#pragma once
// The fixture of the route tests: a fresh in-process server per test, over
// real HTTPS, on SQLite or PostgreSQL, with the steps most tests start from.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testing/test_server.hpp"

namespace server_testing {

class RouteTest : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override;
  virtual api::Settings settings() const { return {}; }

  Answer call(const std::string& method, const std::string& path, const nlohmann::json& body,
              const std::string& token = "") const;
  Answer get(const std::string& path, const std::string& token) const;

  // Registers the account, confirms its address with the e-mailed code and
  // answers the token of that first sign-in.
  std::string sign_up(const std::string& email, const std::string& login_key = "key-of-ann",
                      const std::string& name = "Ann");
  Answer login(const std::string& email, const std::string& login_key,
               const nlohmann::json& more = nlohmann::json::object()) const;

  struct TwoStep {
    std::string secret;
    std::vector<std::string> backup_codes;
  };
  // Turns two-step sign-in on for the signed-in account.
  TwoStep turn_on_two_step(const std::string& token, const std::string& login_key = "key-of-ann");
  // The authenticator's code of the server's current step. A code counts
  // once, so tests take the next step's code with `next_code`, which moves
  // the server's clock on by one step first.
  std::string current_code(const std::string& secret) const;
  std::string next_code(const std::string& secret);

  std::unique_ptr<TestServer> server_;
};

// The first text of `field` in a refusal's errors; empty when there is none.
std::string error_text(const Answer& answer, const std::string& field);

}  // namespace server_testing
