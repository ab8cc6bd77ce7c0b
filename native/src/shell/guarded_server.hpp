#pragma once
// The loopback HTTP server of browser mode, guarded against clients that are
// slow or not the page. Each connection holds one of the server's threads
// while it is open, so:
//   - a request must arrive whole (request line, headers and body) within a
//     deadline that starts at its first byte; a client that trickles bytes is
//     cut off there;
//   - connections that have not yet shown the session's token are few: when a
//     new one would pass the limit, the oldest of them is closed;
//   - a connection idle between requests is closed after a few seconds.
// The page's own calls show the token on their first request, so they are
// never among the ones closed.
#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <list>
#include <mutex>

namespace shell {

struct ConnectionLimits {
  std::chrono::milliseconds request_deadline{10'000};
  std::size_t max_unauthenticated = 64;
  std::chrono::milliseconds idle_timeout{5'000};
  std::chrono::milliseconds write_timeout{5'000};
};

class GuardedServer : public httplib::Server {
 public:
  explicit GuardedServer(ConnectionLimits limits = {}) : limits_(limits) {}

  // For the request being handled on the calling thread: its connection has
  // shown the token, or must be closed once the answer is sent (its body was
  // left unread).
  static void mark_authenticated();
  static void close_after_response();

  // Open connections that have not shown the token.
  std::size_t unauthenticated_count() const;

  struct Connection;

 private:
  bool process_and_close_socket(socket_t sock) override;
  void admit(Connection& connection);
  void leave(Connection& connection);

  const ConnectionLimits limits_;
  mutable std::mutex mutex_;
  std::list<Connection*> unauthenticated_;  // the oldest first
};

}  // namespace shell
