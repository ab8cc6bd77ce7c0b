/*
 * Serves each HTTP connection under time limits and bounds how many unauthenticated ones stay
 * open. process_and_close_socket admits a connection, answers its requests in a loop through a
 * DeadlineStream, and takes it off the list before closing the socket. The thread-local
 * current_connection lets the static calls made during a request reach that connection's flags.
 * Connection threads share the list of unauthenticated connections, which mutex_ guards.
 */
#include "shell/guarded_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace shell {

namespace {

using Clock = std::chrono::steady_clock;

// Waits until the socket is ready for `events` or `until` passes.
bool wait_ready(int fd, short events, Clock::time_point until) {
  for (;;) {
    // The time left is worked out anew on each turn, so a signal that interrupts poll doesn't
    // extend the wait.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return false;
    pollfd polled{fd, events, 0};
    // The default read deadline is time_point::max(), whose milliseconds don't fit poll's int. The
    // wait is cut into pieces of at most 1,000,000 ms and the loop goes round again.
    const int ready = ::poll(&polled, 1, static_cast<int>(std::min<long long>(left, 1'000'000)));
    // A hang-up or socket error also counts as ready; the recv or send that follows reports it.
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

void address_of(int fd, bool peer, std::string& ip, int& port) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  const int got = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length)
                       : ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  // On failure ip and port keep the caller's values.
  if (got != 0) return;
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    port = ntohs(v4.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    port = ntohs(v6.sin6_port);
  }
  ip = text;
}

// A socket whose reads stop at a deadline, however the bytes trickle in.
// Reads are buffered: the request reader asks for one byte at a time.
class DeadlineStream : public httplib::Stream {
 public:
  DeadlineStream(int fd, std::chrono::milliseconds write_timeout) : fd_(fd), write_timeout_(write_timeout) {}

  void read_until(Clock::time_point deadline) { read_deadline_ = deadline; }
  // Waits for the next request's first byte until `until`.
  bool wait_for_request(Clock::time_point until) const {
    // Looks in the buffer first: an earlier recv may already have taken in the start of the next
    // request, and poll knows nothing of those bytes.
    return buffered_ < filled_ || wait_ready(fd_, POLLIN, until);
  }

  bool is_readable() const override { return buffered_ < filled_ || wait_ready(fd_, POLLIN, read_deadline_); }
  bool is_writable() const override { return wait_ready(fd_, POLLOUT, Clock::now() + write_timeout_); }

  // Returns -1 at the deadline or on an error and 0 when the peer has closed. If recv brings 300
  // bytes, 300 one-byte reads are served from the buffer, and the next one waits on the socket
  // again under the same deadline.
  ssize_t read(char* ptr, size_t size) override {
    if (buffered_ == filled_) {
      if (!is_readable()) return -1;
      ssize_t got;
      do got = ::recv(fd_, buffer_, sizeof buffer_, 0);
      while (got < 0 && errno == EINTR);
      if (got <= 0) return got;
      buffered_ = 0;
      filled_ = static_cast<std::size_t>(got);
    }
    const std::size_t taken = std::min(size, filled_ - buffered_);
    std::copy_n(buffer_ + buffered_, taken, ptr);
    buffered_ += taken;
    return static_cast<ssize_t>(taken);
  }

  // Each call gets a fresh write_timeout and may send less than `size`; the count tells the caller
  // how much went out. MSG_NOSIGNAL turns a write to a closed peer into an error instead of a
  // SIGPIPE that would end the process.
  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    ssize_t sent;
    do sent = ::send(fd_, ptr, size, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    return sent;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { address_of(fd_, true, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { address_of(fd_, false, ip, port); }
  socket_t socket() const override { return fd_; }

 private:
  int fd_;
  std::chrono::milliseconds write_timeout_;
  Clock::time_point read_deadline_ = Clock::time_point::max();
  char buffer_[4096];
  std::size_t buffered_ = 0, filled_ = 0;
};

}  // namespace

struct GuardedServer::Connection {
  int fd;
  bool authenticated = false;
  bool evicted = false;
  bool close_after_response = false;
  GuardedServer* server = nullptr;
};

namespace {
// The connection whose request this thread is handling.
thread_local GuardedServer::Connection* current_connection = nullptr;
}  // namespace

void GuardedServer::mark_authenticated() {
  auto* connection = current_connection;
  // Does nothing outside a request or on a repeated call, so later requests on the connection
  // don't take the lock.
  if (!connection || connection->authenticated) return;
  std::lock_guard lock(connection->server->mutex_);
  connection->authenticated = true;
  connection->server->unauthenticated_.remove(connection);
}

void GuardedServer::close_after_response() {
  if (current_connection) current_connection->close_after_response = true;
}

std::size_t GuardedServer::unauthenticated_count() const {
  std::lock_guard lock(mutex_);
  return unauthenticated_.size();
}

void GuardedServer::admit(Connection& connection) {
  std::lock_guard lock(mutex_);
  unauthenticated_.push_back(&connection);
  // With a limit of 64, the 65th unauthenticated connection pushes out the one at the front, the
  // longest waiting.
  while (unauthenticated_.size() > limits_.max_unauthenticated) {
    Connection* oldest = unauthenticated_.front();
    unauthenticated_.pop_front();
    oldest->evicted = true;
    // Its thread wakes from its read and ends the connection. The socket is
    // still open: a connection leaves this list before its socket closes.
    ::shutdown(oldest->fd, SHUT_RDWR);
  }
}

void GuardedServer::leave(Connection& connection) {
  std::lock_guard lock(mutex_);
  // Authenticated and evicted connections have already been taken off the list.
  if (!connection.authenticated && !connection.evicted) unauthenticated_.remove(&connection);
}

bool GuardedServer::process_and_close_socket(socket_t sock) {
  Connection connection{sock};
  connection.server = this;
  admit(connection);
  // Points into this stack frame, so it is cleared again before the function returns.
  current_connection = &connection;
  DeadlineStream stream(sock, limits_.write_timeout);
  for (std::size_t left = keep_alive_max_count_; left > 0 && svr_sock_ != INVALID_SOCKET; --left) {
    if (!stream.wait_for_request(Clock::now() + limits_.idle_timeout)) break;
    // From its first byte, the whole request must arrive by the deadline.
    stream.read_until(Clock::now() + limits_.request_deadline);
    bool closed = false;
    // The last request the keep-alive count allows (left == 1) is answered with the connection
    // marked to close.
    const bool answered = process_request(stream, left == 1, closed, nullptr);
    if (!answered || closed || connection.close_after_response || connection.evicted) break;
  }
  current_connection = nullptr;
  // Must come before the close: the system may give the closed descriptor's number to a new
  // connection, and an eviction through a stale entry would then shut down the wrong socket.
  leave(connection);
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return true;
}

}  // namespace shell
