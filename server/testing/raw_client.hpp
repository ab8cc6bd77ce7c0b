#pragma once
// A client that sends the server exactly the bytes it is given, over TLS or
// bare TCP, for what no well-behaved client sends: bodies far past a route's
// limit, handshakes never finished, headers a byte at a time. It trusts any
// certificate (it checks the server's behaviour, not its identity).
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace server_testing {

class RawClient {
 public:
  // Connects to 127.0.0.1:port; with `tls`, the handshake too.
  RawClient(int port, bool tls);
  ~RawClient();
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool connected() const;
  // False once the server has closed the connection (or never took it).
  bool send(std::string_view bytes);
  // The status of the answer that arrives within `wait` (its body into
  // `body` when given); 0 when none does.
  int read_status(std::chrono::milliseconds wait, std::string* body = nullptr);
  // Whether the server ends the connection within `wait`.
  bool closed_within(std::chrono::milliseconds wait);

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// The resident memory of a process now, and its peak since the last reset,
// in KiB (from /proc); reset_peak_memory starts a new peak from now.
std::int64_t resident_kib(int pid);
std::int64_t peak_resident_kib(int pid);
void reset_peak_memory(int pid);

}  // namespace server_testing
