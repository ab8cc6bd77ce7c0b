/*
 * Talks to the server below the level of an HTTP library, over a socket that may or may not be
 * wrapped in TLS. The constructor connects, send writes raw bytes, and read_status gathers input
 * until a whole answer is there, keeping any surplus for the next call. Failures are reported by
 * return values and the connected flag. The functions at the end read and reset a process's memory
 * figures through Linux's /proc.
 */
#include "testing/raw_client.hpp"

#include <sys/socket.h>
#include <sys/time.h>

#include <asio.hpp>
#include <asio/ssl.hpp>

#include <fstream>
#include <optional>

namespace server_testing {

struct RawClient::Parts {
  // The stream uses io and context, so they are declared before it and destroyed after it.
  asio::io_context io;
  asio::ssl::context context{asio::ssl::context::tls_client};
  // Optional because it can only be built once the context is set up. Plain TCP uses it too,
  // through its inner socket.
  std::optional<asio::ssl::stream<asio::ip::tcp::socket>> stream;
  bool tls = false;
  bool connected = false;
  std::string received;

  asio::ip::tcp::socket& socket() { return stream->next_layer(); }

  void set_wait(std::chrono::milliseconds wait) {
    // Whole seconds and the rest in microseconds: 1500 ms becomes 1 s and 500000 µs.
    timeval limit{static_cast<time_t>(wait.count() / 1000), static_cast<suseconds_t>((wait.count() % 1000) * 1000)};
    setsockopt(socket().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  }

  // Some bytes, or none when the wait ran out or the connection ended
  // (`ended` says which).
  std::optional<std::string> read_some(bool& ended) {
    char buffer[16 * 1024];
    asio::error_code error;
    const std::size_t read = tls ? stream->read_some(asio::buffer(buffer), error)
                                 : socket().read_some(asio::buffer(buffer), error);
    if (error) {
      // These three errors count as a wait that ran out; any other, an orderly close included,
      // counts as the end of the connection.
      ended = error != asio::error::would_block && error != asio::error::try_again && error != asio::error::timed_out;
      return std::nullopt;
    }
    return std::string(buffer, read);
  }
};

RawClient::RawClient(int port, bool tls) : parts_(std::make_unique<Parts>()) {
  parts_->tls = tls;
  // Set before the stream is made, because a TLS session copies the context's settings when it is
  // created.
  parts_->context.set_verify_mode(asio::ssl::verify_none);
  parts_->stream.emplace(parts_->io, parts_->context);
  asio::error_code error;
  parts_->socket().connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)}, error);
  if (error) return;
  if (tls) {
    parts_->set_wait(std::chrono::milliseconds(10'000));
    parts_->stream->handshake(asio::ssl::stream_base::client, error);
    if (error) return;
  }
  // Reached only after the handshake when TLS is on, so a failed handshake reads as not connected.
  parts_->connected = true;
}

RawClient::~RawClient() = default;

bool RawClient::connected() const { return parts_->connected; }

bool RawClient::send(std::string_view bytes) {
  if (!parts_->connected) return false;
  asio::error_code error;
  if (parts_->tls)
    asio::write(*parts_->stream, asio::buffer(bytes.data(), bytes.size()), error);
  else
    asio::write(parts_->socket(), asio::buffer(bytes.data(), bytes.size()), error);
  // A failed write is final: later sends return false without trying.
  if (error) parts_->connected = false;
  return !error;
}

// Parses what is already buffered before reading more, so an answer that came along with the
// previous one is found at once. An answer cut short by the end of the connection gives 0.
int RawClient::read_status(std::chrono::milliseconds wait, std::string* body) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  std::string& received = parts_->received;
  while (true) {
    const std::size_t head_end = received.find("\r\n\r\n");
    if (head_end != std::string::npos && received.rfind("HTTP/1.1 ", 0) == 0) {
      std::size_t length = 0;
      const std::size_t at = received.find("Content-Length: ");
      // The name is matched in this exact spelling and only inside the head. Without it the body
      // is taken as empty.
      if (at != std::string::npos && at < head_end) length = std::stoul(received.substr(at + 16));
      if (received.size() >= head_end + 4 + length) {
        // "HTTP/1.1 " is nine characters, so "HTTP/1.1 404 Not Found" gives 404.
        const int status = std::stoi(received.substr(9, 3));
        if (body) *body = received.substr(head_end + 4, length);
        // Removes just this answer; bytes after it belong to the next.
        received.erase(0, head_end + 4 + length);
        return status;
      }
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return 0;
    parts_->set_wait(std::max(left, std::chrono::milliseconds(1)));
    bool ended = false;
    auto some = parts_->read_some(ended);
    if (!some) {
      if (ended) return 0;
      continue;
    }
    received += *some;
  }
}

bool RawClient::closed_within(std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    parts_->set_wait(std::max(left, std::chrono::milliseconds(1)));
    bool ended = false;
    // Bytes that arrive are dropped, not buffered, so a later read_status won't see them.
    if (!parts_->read_some(ended) && ended) return true;
  }
}

namespace {

// The number follows the colon, and stoll skips the blanks before it and stops at the unit:
// "VmRSS:   5120 kB" gives 5120. The result is -1 when the process or the field isn't there.
std::int64_t status_field(int pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field + ":", 0) == 0) return std::stoll(line.substr(field.size() + 1));
  return -1;
}

}  // namespace

std::int64_t resident_kib(int pid) { return status_field(pid, "VmRSS"); }
std::int64_t peak_resident_kib(int pid) { return status_field(pid, "VmHWM"); }

void reset_peak_memory(int pid) {
  std::ofstream clear("/proc/" + std::to_string(pid) + "/clear_refs");
  clear << "5";
}

}  // namespace server_testing
