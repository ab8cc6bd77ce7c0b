#include "http/listener.hpp"

#include <openssl/ssl.h>
#include <sys/resource.h>

#include <cstdio>
#include <thread>

#include "http/connection.hpp"
#include "security/passwords.hpp"

namespace http {

namespace {

// Threads that run the connections' reads and writes (and TLS handshakes).
constexpr int kNetworkThreads = 2;
// Connections open at once, at most (fewer when the process may open fewer
// files): past it a new connection is closed as soon as it is accepted.
constexpr std::size_t kMostConnections = 4096;
// Files kept for everything but connections: the database, snapshots, logs.
constexpr std::size_t kFilesForOthers = 128;
// Requests waiting for a request thread, at most, in each pool; the next is
// answered "busy".
constexpr std::size_t kMostWaitingRequests = 4096;
// Bytes of bodies read whole and held at once, across all connections.
constexpr std::size_t kBodyBytesHeld = 192 * 1024 * 1024;

std::size_t connection_limit() {
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY) return kMostConnections;
  const auto usable = static_cast<std::size_t>(files.rlim_cur);
  return usable > kFilesForOthers * 2 ? std::min(kMostConnections, usable - kFilesForOthers) : usable / 2;
}

}  // namespace

std::string address_text(const std::string& host, int port) {
  const bool ipv6 = host.find(':') != std::string::npos;
  return "https://" + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

struct Listener::Parts {
  Parts(api::Service& service, int threads, const ListenerLimits& limits)
      : general(static_cast<std::size_t>(std::max(threads, 1)), kMostWaitingRequests),
        password(static_cast<std::size_t>(limits.password_threads > 0 ? limits.password_threads
                                                                      : security::usable_processors()),
                 limits.waiting_sign_ins),
        bodies(kBodyBytesHeld),
        serving{service, general, password, bodies, connection_limit()} {}

  void accept() {
    acceptor.async_accept(asio::make_strand(io), [this](const asio::error_code& error, Connection::Socket socket) {
      if (serving.stopping) return;
      if (error) {
        // Out of files for a moment: try again shortly rather than spin.
        retry.expires_after(std::chrono::milliseconds(50));
        retry.async_wait([this](const asio::error_code& waited) {
          if (!waited) accept();
        });
        return;
      }
      if (serving.live >= serving.most_connections) {
        asio::error_code ignored;
        socket.close(ignored);
      } else {
        asio::error_code no_address;
        const auto remote = socket.remote_endpoint(no_address);
        std::string address = no_address ? std::string("-") : remote.address().to_string();
        socket.set_option(asio::ip::tcp::no_delay(true), no_address);
        std::make_shared<Connection>(std::move(socket), tls, serving, std::move(address))->start();
      }
      accept();
    });
  }

  // Stops taking connections and closes those waiting for a request; those
  // in the middle of one close once they have answered.
  void stop_serving() {
    serving.stopping = true;
    asio::error_code ignored;
    acceptor.close(ignored);
    retry.cancel();
    std::vector<std::shared_ptr<Connection>> open;
    {
      std::lock_guard lock(serving.mutex);
      for (auto& [key, connection] : serving.open)
        if (auto alive = connection.lock()) open.push_back(std::move(alive));
    }
    for (auto& connection : open) connection->close_when_idle();
  }

  // The pools go last: by the time the network threads end, every task has
  // posted its answer back.
  WorkerPool general;
  WorkerPool password;
  ByteBudget bodies;
  Serving serving;
  asio::io_context io;
  asio::ssl::context tls{asio::ssl::context::tls_server};
  asio::ip::tcp::acceptor acceptor{io};
  asio::steady_timer retry{io};
  bool valid = false;
};

Listener::Listener(api::Service& service, const tls::CertificateFiles& certificate, int threads,
                   ListenerLimits limits)
    : parts_(std::make_unique<Parts>(service, threads, limits)) {
  try {
    parts_->tls.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                            asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                            asio::ssl::context::no_tlsv1_1 | asio::ssl::context::single_dh_use);
    parts_->tls.use_certificate_chain_file(certificate.cert.string());
    parts_->tls.use_private_key_file(certificate.key.string(), asio::ssl::context::pem);
    // An idle connection gives its TLS buffers back.
    SSL_CTX_set_mode(parts_->tls.native_handle(), SSL_MODE_RELEASE_BUFFERS);
    parts_->valid = SSL_CTX_check_private_key(parts_->tls.native_handle()) == 1;
  } catch (const std::exception&) {
    parts_->valid = false;
  }
}

Listener::~Listener() = default;

bool Listener::valid() const { return parts_->valid; }

int Listener::bind(const std::string& host, int port) {
  try {
    asio::ip::tcp::resolver resolver(parts_->io);
    const auto found = resolver.resolve(host, std::to_string(port), asio::ip::tcp::resolver::passive);
    if (found.empty()) return -1;
    const asio::ip::tcp::endpoint endpoint = *found.begin();
    auto& acceptor = parts_->acceptor;
    acceptor.open(endpoint.protocol());
    acceptor.set_option(asio::socket_base::reuse_address(true));
    acceptor.bind(endpoint);
    acceptor.listen(asio::socket_base::max_listen_connections);
    return acceptor.local_endpoint().port();
  } catch (const std::exception&) {
    return -1;
  }
}

bool Listener::serve() {
  if (!parts_->acceptor.is_open()) return false;
  parts_->accept();
  std::vector<std::thread> others;
  for (int i = 1; i < kNetworkThreads; ++i) others.emplace_back([this] { parts_->io.run(); });
  parts_->io.run();
  for (std::thread& thread : others) thread.join();
  return true;
}

void Listener::stop() {
  asio::post(parts_->io, [parts = parts_.get()] { parts->stop_serving(); });
}

}  // namespace http
