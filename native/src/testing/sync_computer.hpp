#pragma once
// One computer of a shared company in a test: an application in a folder of
// its own, signed in to the stand-in account server as one account (token
// and account key in the keyring, the public key on the server, the same key
// pair on every computer of the account), with the calls and SQL the sync
// tests make on its open company.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "testing/account_server.hpp"
#include "testing/test_app.hpp"

namespace testing_support {

// The account server a computer signs in to: its address and authority, a
// new sign-in token for an account, and how the account's public key is put
// on it. The stand-in in this process and the real server process each
// give one.
struct SyncServerLink {
  std::string url;
  std::filesystem::path ca_file;
  std::function<std::string(const std::string& email)> new_token;
  std::function<void(const std::string& email, const std::string& token, const std::string& public_key)> publish_key;
};

SyncServerLink stand_in_link(StandInAccountServer& server);

class SyncComputer {
 public:
  using json = nlohmann::ordered_json;

  SyncComputer(StandInAccountServer& server, const std::string& email);
  SyncComputer(SyncServerLink server, const std::string& email);

  // Signs this computer in as `email` without the sign-in command.
  void sign_in(const std::string& email);

  app_state::AppState& app() { return *app_; }
  TestApp& test_app() { return app_; }

  // A company file for changes at `path` (made when missing).
  void open(const std::filesystem::path& path);
  // A new company in this computer's folder with a chart of four accounts
  // and the company reference.
  void new_company(const std::string& name, const std::optional<std::string>& company_ref);

  // The command's answer: {ok, value}.
  std::pair<bool, json> call(const std::string& name, json args = json::object());
  json ok(const std::string& name, json args = json::object());
  std::string refused(const std::string& name, json args = json::object());

  void exec(const std::string& sql);
  std::int64_t number(const std::string& sql);
  std::string text(const std::string& sql);

  // A balanced journal saved through the write path; its transaction id.
  std::int64_t journal(std::int64_t cents, const std::string& memo);
  // A payee saved through the write path, one change set.
  void payee(const std::string& name);

  std::filesystem::path company_path() const { return company_path_; }
  std::int64_t device();

 private:
  SyncServerLink server_;
  TestApp app_;
  std::filesystem::path company_path_;
};

}  // namespace testing_support
