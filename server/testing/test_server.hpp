#pragma once
// The server's service and HTTPS listener in the test process, on port 0 of
// 127.0.0.1 with a fresh certificate, outbox and store (SQLite or
// PostgreSQL). Its clock is the real one plus an offset the test can move
// forward, so expiry after 15 minutes or 30 days is tested without waiting.
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "api/service.hpp"
#include "http/listener.hpp"
#include "mail/mailer.hpp"
#include "store/store.hpp"
#include "testing/backends.hpp"
#include "testing/https_client.hpp"

namespace server_testing {

struct OutboxMail {
  std::string to;
  std::string subject;
  std::string code;  // the last line
  std::string text;  // the whole file
};

// The outbox's e-mails, oldest first.
std::vector<OutboxMail> read_outbox(const std::filesystem::path& outbox);

class TestServer {
 public:
  // `hasher`: none takes shared_hasher().
  explicit TestServer(Backend backend, api::Settings settings = {}, security::PasswordHasher* hasher = nullptr,
                      http::ListenerLimits limits = {});
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  const std::string& url() const { return url_; }
  HttpsClient client() const;
  store::Store& store() { return *store_; }
  // The data folder: the SQLite database, the outbox, snapshot files.
  const std::filesystem::path& folder() const { return folder_; }

  // Moves the server's clock forward.
  void advance(std::int64_t ms) { offset_ms_ += ms; }
  std::int64_t now_ms() const { return api::system_clock_ms() + offset_ms_; }

  std::vector<OutboxMail> outbox() const;
  // The code of the newest e-mail to `email`; empty when there is none.
  std::string newest_code(const std::string& email) const;

 private:
  std::filesystem::path folder_;
  std::atomic<std::int64_t> offset_ms_{0};
  std::unique_ptr<store::Store> store_;
  std::unique_ptr<mail::Mailer> mailer_;
  std::unique_ptr<api::Service> service_;
  tls::CertificateFiles certificate_;
  std::unique_ptr<http::Listener> listener_;
  std::string url_;
  std::atomic<bool> serving_ended_{false};
  std::thread thread_;
};

// One hasher for the whole test process: making one hashes once to have a
// decoy, which is time each server needn't spend again.
security::PasswordHasher& shared_hasher();
// One at the server's own cost (64 MiB), for tests of what a hash's time shows.
security::PasswordHasher& full_cost_hasher();

}  // namespace server_testing
