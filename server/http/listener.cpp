#include "http/listener.hpp"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace http {

namespace {

// How much of a streamed download is read from the store at a time.
constexpr std::size_t kStreamPiece = 256 * 1024;
// How much of a body past its route's limit is read only to be dropped, so
// that its sender gets to read the refusal.
constexpr std::size_t kMostDroppedBody = 16 * 1024 * 1024;

std::string log_time() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

// One line, written with one call so lines of parallel requests don't mix.
void log_request(const httplib::Request& request, int status, std::chrono::steady_clock::duration taken) {
  const auto ms = std::chrono::duration_cast<std::chrono::microseconds>(taken).count() / 1000.0;
  char line[512];
  const int length = std::snprintf(line, sizeof line, "%s %s %s %.*s %d %.1fms\n", log_time().c_str(),
                                   request.remote_addr.c_str(), request.method.c_str(),
                                   static_cast<int>(std::min<std::size_t>(request.path.size(), 200)),
                                   request.path.c_str(), status, ms);
  if (length > 0) std::fwrite(line, 1, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof line - 1), stderr);
}

std::string message_body(const std::string& text) { return nlohmann::json{{"message", text}}.dump(); }

std::string page(const std::string& title, const std::string& text) {
  return "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + title +
         "</title><meta name=\"viewport\" content=\"width=device-width\"></head>\n"
         "<body style=\"font: 16px system-ui, sans-serif; max-width: 32em; margin: 4em auto; padding: 0 1em\">"
         "<h1 style=\"font-size: 1.4em\">" +
         title + "</h1><p>" + text + "</p></body></html>\n";
}

}  // namespace

std::string address_text(const std::string& host, int port) {
  const bool ipv6 = host.find(':') != std::string::npos;
  return "https://" + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

Listener::Listener(api::Service& service, const tls::CertificateFiles& certificate, int threads)
    : service_(service),
      server_(std::make_unique<httplib::SSLServer>(certificate.cert.c_str(), certificate.key.c_str())) {
  server_->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
  // A reply goes out as a few small writes (headers, body); without this the
  // last one waits for the client's delayed acknowledgement, some 40 ms.
  server_->set_tcp_nodelay(true);
  server_->set_keep_alive_max_count(1000);
  // The library's own limit lets a snapshot through; every other route's
  // body is held to its own limit while it is read (Service::body_limit).
  server_->set_payload_max_length(api::kLargestSnapshot);
  server_->set_read_timeout(30);
  server_->set_write_timeout(30);

  // A request whose body (when it has one) was read by `reader`: a body past
  // its route's limit is refused before more of it is read, and a snapshot's
  // goes to the store piece by piece.
  auto serve_request = [this](const httplib::Request& request, httplib::Response& response,
                              const httplib::ContentReader* reader) {
    const auto started = std::chrono::steady_clock::now();
    api::Request call{request.method,
                      request.path,
                      request.body,
                      request.remote_addr,
                      request.get_header_value("Authorization"),
                      std::map<std::string, std::string>(request.params.begin(), request.params.end())};
    bool body_read = reader == nullptr;
    if (reader && api::Service::streams_body(request.method, request.path)) {
      call.body_reader = [reader, &body_read](const std::function<bool(const char*, std::size_t)>& receive) {
        body_read = true;
        return (*reader)([&](const char* data, std::size_t size) { return receive(data, size); });
      };
    } else if (reader) {
      const std::size_t limit = api::Service::body_limit(request.method, request.path);
      bool too_large = false;
      std::size_t dropped = 0;
      body_read = (*reader)([&](const char* data, std::size_t size) {
        if (!too_large && call.body.size() + size <= limit) {
          call.body.append(data, size);
          return true;
        }
        // Past the route's limit the rest is read and dropped, up to a point:
        // a client still sending when the connection closed would meet a
        // broken pipe instead of reading why it was refused.
        too_large = true;
        call.body.clear();
        dropped += size;
        return dropped <= kMostDroppedBody;
      });
      if (too_large || !body_read) {
        response.status = too_large ? 413 : 400;
        response.set_header("Connection", "close");
        response.set_content(message_body(too_large ? "The request is too large." : "The server couldn't read the request."),
                             "application/json");
        log_request(request, response.status, std::chrono::steady_clock::now() - started);
        return;
      }
    }
    const api::Reply reply = service_.handle(call);
    response.status = reply.status;
    // A streamed body the route didn't take stays unread: the connection
    // can't carry another request after it.
    if (!body_read) response.set_header("Connection", "close");
    for (const auto& [name, value] : reply.headers) response.set_header(name, value);
    if (reply.bytes) {
      std::shared_ptr<store::SnapshotReader> bytes = reply.bytes;
      response.set_content_provider(
          static_cast<std::size_t>(reply.bytes_size), "application/octet-stream",
          [bytes](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            std::vector<char> piece(std::min(length, kStreamPiece));
            try {
              const std::size_t got = bytes->read(static_cast<std::int64_t>(offset), piece.data(), piece.size());
              if (got == 0) return false;
              return sink.write(piece.data(), got);
            } catch (const std::exception& error) {
              std::fprintf(stderr, "Sending a snapshot failed: %s\n", error.what());
              return false;
            }
          });
    } else if (!reply.body.is_null()) {
      response.set_content(reply.body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                           "application/json");
    }
    log_request(request, reply.status, std::chrono::steady_clock::now() - started);
  };
  auto handle = [serve_request](const httplib::Request& request, httplib::Response& response) {
    serve_request(request, response, nullptr);
  };
  auto handle_with_body = [serve_request](const httplib::Request& request, httplib::Response& response,
                                          const httplib::ContentReader& reader) {
    serve_request(request, response, &reader);
  };
  // The processor's return pages come before the API's catch-all.
  server_->Get(kPaymentsReturnPage, [](const httplib::Request& request, httplib::Response& response) {
    response.set_content(page("Stripe is set up", "You can close this page and go back to Wendrosil: it notices the "
                                                  "connection within a few seconds."),
                         "text/html; charset=utf-8");
    log_request(request, 200, {});
  });
  server_->Get(kPaymentsRefreshPage, [](const httplib::Request& request, httplib::Response& response) {
    response.set_content(page("This link has expired", "Go back to Wendrosil and choose Connect Stripe again to "
                                                       "carry on setting up."),
                         "text/html; charset=utf-8");
    log_request(request, 200, {});
  });
  const char* any = "/.*";
  server_->Get(any, handle);
  server_->Post(any, handle);
  server_->Put(any, handle);
  server_->Patch(any, handle);
  server_->Delete(any, handle);
  server_->Post(any, handle_with_body);
  server_->Put(any, handle_with_body);
  server_->Patch(any, handle_with_body);
  server_->Delete(any, handle_with_body);
  // What the HTTP library refuses by itself (a body too large, a request it
  // can't read) still answers with a sentence.
  server_->set_error_handler([](const httplib::Request& request, httplib::Response& response) {
    if (!response.body.empty()) return;
    const char* text = response.status == 413 ? "The request is too large." : "The server couldn't read the request.";
    response.set_content(message_body(text), "application/json");
    log_request(request, response.status, {});
  });
}

Listener::~Listener() = default;

bool Listener::valid() const { return server_->is_valid(); }

int Listener::bind(const std::string& host, int port) {
  if (port == 0) return server_->bind_to_any_port(host);
  return server_->bind_to_port(host, port) ? port : -1;
}

bool Listener::serve() { return server_->listen_after_bind(); }

void Listener::stop() { server_->stop(); }

}  // namespace http
