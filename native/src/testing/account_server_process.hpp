#pragma once
// The real account server (the wendrosil-server program of this build
// folder) as a process of the test: started on any free port in a fresh data
// folder, trusted through the certificate it makes for itself there (what the
// app's --account-server-ca option names), its e-mailed codes read from its
// outbox, stopped with SIGTERM when the test ends.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace testing_support {

class AccountServerProcess {
 public:
  struct Options {
    std::optional<int> token_lifetime_seconds;  // --token-lifetime
    // A PostgreSQL store (--database) in place of SQLite in the data folder;
    // several processes given one share accounts and companies.
    std::optional<std::string> database;
  };

  // Throws when the program isn't built or doesn't start.
  AccountServerProcess();
  explicit AccountServerProcess(Options options);
  ~AccountServerProcess();
  AccountServerProcess(const AccountServerProcess&) = delete;
  AccountServerProcess& operator=(const AccountServerProcess&) = delete;

  // Ends the process (SIGTERM) and starts it again on the same port and
  // data folder, as an operator's restart would; the clients' address
  // stays right. Throws when it doesn't start again.
  void stop_for_now();
  void start_again();
  bool running() const { return pid_ > 0; }

  // "https://127.0.0.1:{port}", the first line the server printed.
  const std::string& url() const { return url_; }
  // The self-signed certificate the server made: its own authority.
  std::filesystem::path ca_file() const { return data_ / "cert.pem"; }
  const std::filesystem::path& data_folder() const { return data_; }
  std::filesystem::path database() const { return data_ / "server.db"; }

  // One request straight to the server, as another program would make it:
  // the status and the JSON answer (null when the body isn't JSON).
  std::pair<int, nlohmann::json> send(const std::string& method, const std::string& path,
                                      const nlohmann::json& body, const std::string& token = "") const;

  // An account with a confirmed address, made as the app makes one (the
  // password travels as its login key). With two_step, two-step sign-in is
  // turned on and its secret answered. Throws when the server refuses.
  std::optional<std::string> add_account(const std::string& email, const std::string& password,
                                         const std::string& name, bool two_step = false) const;

  // How many sign-ins the server keeps (tokens of any account).
  int tokens_kept() const;

  // The code of the newest e-mail the server wrote to this address (the last
  // line of its outbox file), or none when it sent none.
  std::optional<std::string> newest_code(const std::string& email) const;
  // How many e-mails went to this address.
  std::size_t mails_to(const std::string& email) const;
  // How many requests "{method} {path}" the server has logged (a line is
  // logged as its reply goes out).
  std::size_t requests_logged(const std::string& method, const std::string& path) const;

 private:
  void stop();  // SIGTERM, then waits for the end
  void launch(const std::string& port);
  std::vector<std::filesystem::path> outbox_files_to(const std::string& email) const;

  std::filesystem::path data_;
  std::filesystem::path log_;
  std::string url_;
  Options options_;
  pid_t pid_ = -1;
};

// The built wendrosil-server program, beside the wendrosil program.
std::filesystem::path account_server_program();

// The 6-digit code an authenticator app shows for a base32 secret at a time
// (RFC 6238: HMAC-SHA1, 30-second steps).
std::string totp_code(const std::string& base32_secret, std::int64_t unix_seconds);

}  // namespace testing_support
