#pragma once
// The HTTPS side of the server: connections accepted and served without a
// thread each (connection.hpp), a pool of request threads for what needs
// the store, a smaller one for the routes that check a password, each
// request handed to the service, and one line logged per request (its
// method, route, status and time; never a header or a body, so no password,
// token or code reaches the log).
#include <memory>
#include <string>

#include "api/service.hpp"
#include "tls/certificate.hpp"

namespace http {

// The pages the card processor sends people back to after they set up (or
// couldn't finish setting up) their account: plain pages saying to go back
// to the app, which notices the connection by itself.
inline constexpr const char* kPaymentsReturnPage = "/stripe/return";
inline constexpr const char* kPaymentsRefreshPage = "/stripe/refresh";

// The lanes' sizes, for a server (or a test) that wants others than these.
struct ListenerLimits {
  // Threads answering the routes that check a password; 0: one per
  // processor the process may run on, as many as hashes run at once.
  int password_threads = 0;
  // Sign-ins waiting for one of them, at most; the next is told to try again.
  std::size_t waiting_sign_ins = 512;
};

class Listener {
 public:
  // `threads` request threads answer requests whose heads and bodies have
  // arrived; connections waiting on their clients hold none.
  Listener(api::Service& service, const tls::CertificateFiles& certificate, int threads, ListenerLimits limits = {});
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  // False when the certificate or its key couldn't be loaded.
  bool valid() const;
  // Listens on host:port (port 0: any free port); the port, or -1.
  int bind(const std::string& host, int port);
  // Serves until stop() (from another thread); false when it couldn't.
  bool serve();
  void stop();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// "https://HOST:PORT", with an IPv6 address in brackets.
std::string address_text(const std::string& host, int port);

}  // namespace http
