#pragma once
// Browser mode: the same page and bridge served on 127.0.0.1 only, for the
// browser tests and for machines without a display. Every bridge request must
// carry the session's token, and every request must name this server as its
// Host, so neither another local user's page nor a rebinding site can call in.
#include <cstddef>
#include <functional>
#include <string>

#include "shell/guarded_server.hpp"

namespace app_state {
class AppState;
class Commands;
}

namespace shell {

struct ServeOptions {
  int port = 0;  // 0: any free port
  ConnectionLimits limits;
  // Called once the server listens, with the address to open (token included).
  std::function<void(const std::string& address)> on_listening;
};

// Serves until stop_serving() is called or the process gets SIGINT/SIGTERM;
// answers the exit status.
int serve(app_state::AppState& app, const app_state::Commands& commands, const ServeOptions& options);
void stop_serving();

// The largest call body taken: a 20 MB file as a JSON list of byte values
// (up to four characters a byte) and the call's other arguments. A larger one
// is refused from its Content-Length, before any of it is read.
std::size_t max_call_body();

// The address printed at start: http://127.0.0.1:PORT/#token=TOKEN.
std::string serve_address(int port, const std::string& token);

// True when the Host header names this server: 127.0.0.1:PORT or localhost:PORT.
bool host_allowed(const std::string& host, int port);
// True when an Origin header names this server's page: http:// and an allowed host.
bool origin_allowed(const std::string& origin, int port);

}  // namespace shell
