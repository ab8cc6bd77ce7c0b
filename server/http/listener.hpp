#pragma once
// The HTTPS side of the server: cpp-httplib's TLS server on a pool of
// threads, handing each request to the service and logging one line per
// request (its method, route, status and time; never a header or a body, so
// no password, token or code reaches the log).
#include <memory>
#include <string>

#include "api/service.hpp"
#include "tls/certificate.hpp"

namespace httplib {
class SSLServer;
}

namespace http {

// The pages the card processor sends people back to after they set up (or
// couldn't finish setting up) their account: plain pages saying to go back
// to the app, which notices the connection by itself.
inline constexpr const char* kPaymentsReturnPage = "/stripe/return";
inline constexpr const char* kPaymentsRefreshPage = "/stripe/refresh";

class Listener {
 public:
  // `threads` requests at a time: a kept-alive connection holds its thread
  // while it waits for the next request, so this bounds the clients served
  // at once.
  Listener(api::Service& service, const tls::CertificateFiles& certificate, int threads);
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
  api::Service& service_;
  std::unique_ptr<httplib::SSLServer> server_;
};

// "https://HOST:PORT", with an IPv6 address in brackets.
std::string address_text(const std::string& host, int port);

}  // namespace http
