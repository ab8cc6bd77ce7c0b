#pragma once
// One client's TLS connection, served without a thread of its own: the
// handshake, the request heads, the bodies and the answers are asynchronous
// reads and writes, each with a deadline, so a client that is slow (or
// never finishes) costs a socket and a few kilobytes, never a request
// thread. Only a request whose head has arrived goes to a request thread,
// and twice at most: once to be admitted (its route, its body's length and
// its sign-in, before a byte of the body is read) and once, with its body,
// to be answered.
#include <asio.hpp>
#include <asio/ssl.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "api/service.hpp"
#include "http/request_head.hpp"
#include "http/worker_pool.hpp"

namespace http {

class Connection;

// What every connection of one listener shares.
struct Serving {
  api::Service& service;
  WorkerPool& general;   // admissions, most answers, snapshot pieces
  WorkerPool& password;  // answers of the routes that check a password
  ByteBudget& bodies;    // bodies read whole, across all connections
  std::size_t most_connections = 0;
  std::atomic<bool> stopping{false};
  std::atomic<std::size_t> live{0};

  // The open connections, so that stopping can close the idle ones.
  std::mutex mutex;
  std::unordered_map<const Connection*, std::weak_ptr<Connection>> open;
};

// How long each wait may last: the handshake and the first request's head
// together, the head of a later request once its first byte came, the quiet
// between two requests on a kept-alive connection, a piece of a body or of
// an answer.
inline constexpr auto kHandshakeAndHead = std::chrono::seconds(5);
inline constexpr auto kHead = std::chrono::seconds(5);
inline constexpr auto kIdleBetweenRequests = std::chrono::seconds(30);
inline constexpr auto kPieceWait = std::chrono::seconds(60);

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  using Socket = asio::ip::tcp::socket;
  Connection(Socket socket, asio::ssl::context& tls, Serving& serving, std::string address);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void start();
  // Closes the connection when it is waiting for a request; one busy with a
  // request closes once it has answered.
  void close_when_idle();

 private:
  using Executor = asio::any_io_executor;
  // What belongs to the request being served.
  struct Current {
    std::chrono::steady_clock::time_point started;
    RequestHead head;
    std::optional<api::Service::Admitted> admitted;
    std::shared_ptr<api::Service::Upload> upload;
    std::uint64_t body_left = 0;   // bytes of the body not read yet
    std::size_t budget_taken = 0;  // of Serving::bodies
    bool keep_alive = true;
    int status = 0;
    // An answer's streamed bytes, and how far they have gone.
    std::shared_ptr<store::SnapshotReader> bytes;
    std::uint64_t bytes_size = 0;
    std::uint64_t bytes_sent = 0;
  };

  // The steps, in the order a request takes them.
  void read_head(bool first);
  void continue_head();
  void take_head(std::size_t end);
  void admit();
  void on_admitted(api::Service::Admission admission);
  void read_json_body();
  void begin_upload();
  void read_upload_piece();
  void run_request();
  void answer(const api::Reply& reply);
  void answer_page(const char* title, const char* text);
  void send_bytes_piece();
  void finish_request();

  // Sends "100 Continue" when the client waits for it, then `next`.
  void continue_then(std::function<void()> next);
  // An answer that ends the connection: its body (if any) stays unread.
  void refuse(int status, const char* text);
  void write_answer(std::string text);
  void give_back_budget();
  // Ends the connection after a final answer, letting the client read it.
  void close_gently();
  void drain(std::size_t drained);
  void close_now();
  void arm(std::chrono::steady_clock::duration wait);
  void disarm();
  // Posts `task` to a pool; false when its queue is full.
  bool post_to(WorkerPool& pool, std::function<void()> task);
  // Runs `step` on this connection's strand.
  template <class Step>
  void back_here(Step step) {
    asio::post(executor_, std::move(step));
  }

  Executor executor_;
  asio::ssl::stream<Socket> stream_;
  asio::steady_timer deadline_;
  Serving& serving_;
  std::string address_;
  std::string buffer_;  // bytes read past what has been used
  std::array<char, 16 * 1024> chunk_{};  // one TLS record
  std::string out_;  // an answer being written
  Current request_;
  bool idle_ = false;    // waiting for the next request's first byte
  bool closed_ = false;
};

}  // namespace http
