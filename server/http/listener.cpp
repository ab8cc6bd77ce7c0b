#include "http/listener.hpp"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace http {

namespace {

constexpr std::size_t kLargestBody = 256 * 1024;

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
  server_->set_payload_max_length(kLargestBody);
  server_->set_read_timeout(30);
  server_->set_write_timeout(30);

  auto handle = [this](const httplib::Request& request, httplib::Response& response) {
    const auto started = std::chrono::steady_clock::now();
    const api::Reply reply = service_.handle(
        {request.method, request.path, request.body, request.remote_addr, request.get_header_value("Authorization"),
         std::map<std::string, std::string>(request.params.begin(), request.params.end())});
    response.status = reply.status;
    if (!reply.body.is_null())
      response.set_content(reply.body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                           "application/json");
    log_request(request, reply.status, std::chrono::steady_clock::now() - started);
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
